#!/usr/bin/env bash
# One 1280 x 720 frame of the compositor benchmark's typical scene drawn by Direct3D under Wine
# (device check, drawing, read-back) beside the processor's frame of the same scene
# (bench/win/d3d_frame_bench.cpp). Needs the x86_64 build (scripts/build.sh win64); runs in the
# Wine environment of the caller, or in one that wine_run.sh starts for it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/d3d_frame_bench.exe"
