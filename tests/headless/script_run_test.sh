#!/usr/bin/env bash
# The control-flow game of the Wine script-run test through the headless engine, checked through
# the same variable dump.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

compile_game "$QV_REPO/tests/wine/games/control_flow" "$work/game"
run_headless "$work/game" --frames 60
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

# A script that runs off its end stops the game with its error, and the run ends by itself.
mkdir -p "$work/broken"
printf 'int reached = 0\nlabel SYSTEM_START\nreached = 7\n' >"$work/broken/main.txt"
compile_game "$work/broken" "$work/broken_game"
run_headless "$work/broken_game" --frames 600
check "the game ends the run" grep -q 'ended by the game' <<<"$OUT"
check "with its error in the log" grep -q $'^error\tnumber=900000\tfatal=1' <<<"$LOG"
check "and its variables dumped" [ "$(var_values 1000)" = "7" ]
finish
