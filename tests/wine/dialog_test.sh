#!/usr/bin/env bash
# The dialog game run by the exe, with the frames on the main thread and on the engine thread
# (where boxes and the input dialog are handed to the window thread): each box and dialog is
# written to the headless log and answered, and the script stores the answers.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

for engine_thread in 0 1; do
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  cp -r "$(dirname "$0")/games/dialog" "$dir/script"
  printf 'engine_thread = %s\r\n' "$engine_thread" >"$dir/script/project.cfg"

  run_game_and_close "$dir" 2
  what="engine thread $engine_thread"
  check "$what: the run ends cleanly" [ "$RC" -eq 0 ]
  check "$what: no error" log_lacks $'error\t'
  check "$what: Yes/No/Cancel answered with its default, Cancel" \
    log_has $'msgbox\tcaption=確認\ttext=続けますか？\tstyle=547\tanswer=2'
  check "$what: the input dialog answered OK on its initial text" \
    log_has $'dialog\tcaption=名前\tlabel=名前は？\ttext=アリス\tlimit=8\tanswer=1'
  check "$what: Cancel stores 3 and 2, the input dialog 1" [ "$(var_values 1000)" = "3|2|1" ]
  check "$what: the input dialog's text" [ "$(var_values 1002)" = "アリス" ]
done
finish
