#!/usr/bin/env bash
# The task and variable game through the headless engine: tasks started, moved, restored from a
# snapshot and removed while the scheduler runs them, and the variable commands on texts and arrays,
# checked through the variable dump.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

compile_game "$QV_REPO/tests/wine/games/task_var" "$work/game"
run_headless "$work/game" --frames 40
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
# shellcheck source=tests/wine/games/task_var_expected.sh
source "$QV_REPO/tests/wine/games/task_var_expected.sh"
finish
