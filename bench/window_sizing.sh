#!/usr/bin/env bash
# The main window's size handlers under Wine: microseconds per step of a drag of the frame and per
# size message, beside a window without the handlers and the 60 Hz frame, and the frame-buffer
# reallocations per 100 drag steps (bench/win/sizing_bench.cpp). Needs the x86_64 build
# (scripts/build.sh win64); runs in the Wine environment of the caller, or in one that wine_run.sh
# starts for it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/sizing_bench.exe"
