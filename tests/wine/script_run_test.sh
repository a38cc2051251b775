#!/usr/bin/env bash
# A game run end to end: every control-flow command in a compiled game, checked through the
# variables written to the log when the player closes the window.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp -r "$(dirname "$0")/games/control_flow" "$dir/script"

run_game_and_close "$dir" 2
check "the run ends cleanly" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "if, else-if and else chains" [ "$(var_values 1000)" = "10|11|0|13" ]
check "a counted loop" [ "$(var_values 1001)" = "4" ]
check "a loop of 0 skips its body" [ "$(var_values 1002)" = "0" ]
check "an endless loop with continue and break" [ "$(var_values 1003)" = "9" ]
check "break out of two loops" [ "$(var_values 1004)" = "5" ]
check "frame waits" [ "$(var_values 1005)" = "3" ]
check "gosub and return with integers" [ "$(var_values 1006)" = "42" ]
check "with doubles" [ "$(var_values 1007)" = "0.5" ]
check "with texts" [ "$(var_values 1008)" = "abcd" ]
check "a jump into another script and back" [ "$(var_values 1009)" = "101" ]

finish
