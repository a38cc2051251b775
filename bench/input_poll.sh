#!/usr/bin/env bash
# The input poll under Wine: microseconds per frame with joystick polling off and on, beside reading
# every joystick slot each frame and the 60 Hz frame, and the cursor snapshot per main-loop turn
# (bench/win/input_bench.cpp).
set -euo pipefail
exec bash "$(dirname "$0")/win_bench.sh" input_bench
