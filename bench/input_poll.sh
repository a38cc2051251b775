#!/usr/bin/env bash
# The input poll under Wine: microseconds per frame with joystick polling off and on, beside reading
# every joystick slot each frame and the 60 Hz frame, and the cursor snapshot per main-loop turn
# (bench/win/input_bench.cpp). Needs the x86_64 build (scripts/build.sh win64); runs in the Wine
# environment of the caller, or starts one.
exec bash "$(dirname "$0")/wine_program.sh" input_bench
