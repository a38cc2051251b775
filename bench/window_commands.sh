#!/usr/bin/env bash
# A sub-window and a 256 x 256 cursor made from a picture under Wine: milliseconds to make each, and
# to make the cursor the window's in place of the last, beside the 60 Hz frame
# (bench/win/window_commands_bench.cpp). Needs
# the x86_64 build (scripts/build.sh win64); runs in the Wine environment of the caller, or in one
# that wine_run.sh starts for it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/window_commands_bench.exe"
