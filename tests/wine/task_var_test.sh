#!/usr/bin/env bash
# The task and variable game run end to end by the exe, checked through the variables written to
# the log when the player closes the window.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp -r "$(dirname "$0")/games/task_var" "$dir/script"

run_game_and_close "$dir"
check "the run ends cleanly" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
# shellcheck source=tests/wine/games/task_var_expected.sh
source "$(dirname "$0")/games/task_var_expected.sh"

finish
