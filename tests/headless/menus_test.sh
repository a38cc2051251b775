#!/usr/bin/env bash
# A pop-up menu through the headless engine: written to the headless log with its items, answered
# with nothing chosen, which the script reads in sys[132] on the next frame.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

compile_game "$QV_REPO/tests/wine/games/menus" "$work/game"
run_headless "$work/game" --frames 4
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "the pop-up is logged with its items" \
  log_has $'popup\tset=1\tx=0\ty=0\tanswer=0\titem=0,0,-,Speed\titem=1,11,check,Fast\titem=1,12,grey,Slow\titem=0,0,sep,\titem=0,65556,-,End'
check "nothing chosen reaches sys[132] after the frame" [ "$(var_values 1000)" = "7|0" ]
finish
