#!/usr/bin/env bash
# Message boxes and the input dialog through the headless engine: each is written to the headless
# log and answered (a box with its default button, the input dialog with OK on its initial text),
# and the script stores the answers.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

compile_game "$QV_REPO/tests/wine/games/dialog" "$work/game"
run_headless "$work/game" --frames 2
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "Yes/No/Cancel with Cancel the default and a question icon" \
  log_has $'msgbox\tcaption=確認\ttext=続けますか？\tstyle=547\tanswer=2'
check "OK/Cancel with Cancel the default" log_has $'msgbox\tcaption=\ttext=OK?\tstyle=257\tanswer=2'
check "the input dialog's record" \
  log_has $'dialog\tcaption=名前\tlabel=名前は？\ttext=アリス\tlimit=8\tanswer=1'
check "Cancel stores 3 of Yes/No/Cancel and 2 of OK/Cancel, the input dialog 1" \
  [ "$(var_values 1000)" = "3|2|1" ]
check "an OK box's answer into a floating variable" [ "$(var_values 1001)" = "1" ]
check "the input dialog's text" [ "$(var_values 1002)" = "アリス" ]
finish
