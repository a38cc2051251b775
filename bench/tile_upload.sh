#!/usr/bin/env bash
# A 1280 x 720 picture uploaded into texture tiles and a render target of that size read back
# under Wine, beside memcpy and the 60 Hz frame (bench/win/tile_upload_bench.cpp). Needs the x86_64
# build (scripts/build.sh win64); runs in the Wine environment of the caller, or in one that
# wine_run.sh starts for it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/tile_upload_bench.exe"
