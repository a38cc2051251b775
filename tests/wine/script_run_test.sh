#!/usr/bin/env bash
# A game run end to end: every control-flow command in a compiled game, checked through the
# variables written to the log when the player closes the window.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp -r "$(dirname "$0")/games/control_flow" "$dir/script"

run_game_and_close "$dir"
check "the run ends cleanly" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
# shellcheck source=tests/wine/games/control_flow_expected.sh
source "$(dirname "$0")/games/control_flow_expected.sh"

finish
