#!/usr/bin/env bash
# The input poll under Wine: microseconds per frame with joystick polling off and on, beside reading
# every joystick slot each frame and the 60 Hz frame, and the cursor snapshot per main-loop turn
# (bench/win/input_bench.cpp). Needs the x86_64 build (scripts/build.sh win64); runs in the Wine
# environment of the caller, or starts one.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../scripts/wine_env.sh
source "$repo/scripts/wine_env.sh"
own_env=0
if [[ -z ${QV_ENV_DIR:-} ]]; then
  QV_QUIET=1 qv_env_start
  own_env=1
fi
cleanup() { if ((own_env)); then qv_env_stop; fi; }
trap cleanup EXIT
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/input_bench.exe"
