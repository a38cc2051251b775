#!/usr/bin/env bash
# The control-flow game of the Wine script-run test through the headless engine, checked through
# the same variable dump.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

compile_game "$QV_REPO/tests/wine/games/control_flow" "$work/game"
run_headless "$work/game" --frames 60
check "the run ends cleanly" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
# shellcheck source=tests/wine/games/control_flow_expected.sh
source "$QV_REPO/tests/wine/games/control_flow_expected.sh"

# A script that runs off its end stops the game with its error, and the run ends by itself.
mkdir -p "$work/broken"
printf 'int reached = 0\nlabel SYSTEM_START\nreached = 7\n' >"$work/broken/main.txt"
compile_game "$work/broken" "$work/broken_game"
run_headless "$work/broken_game" --frames 600
check "the game ends the run" grep -q 'ended by the game' <<<"$OUT"
check "with its error in the log" grep -q $'^error\tnumber=900000\tfatal=1' <<<"$LOG"
check "and its variables dumped" [ "$(var_values 1000)" = "7" ]
finish
