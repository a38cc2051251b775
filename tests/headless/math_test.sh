#!/usr/bin/env bash
# The math game through the headless engine, whose generator is seeded with the clock's first
# reading: started at 5489 ms, it draws what the seeded exe draws.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

compile_game "$QV_REPO/tests/wine/games/math" "$work/game"
run_headless "$work/game" --frames 3 --start-ms 5489
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
# shellcheck source=tests/wine/games/math_expected.sh
source "$QV_REPO/tests/wine/games/math_expected.sh"
finish
