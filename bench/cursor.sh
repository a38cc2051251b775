#!/usr/bin/env bash
# A 256 x 256 cursor made from a picture under Wine: milliseconds to make it, and to make it the
# window's cursor in place of the last, beside the 60 Hz frame (bench/win/cursor_bench.cpp). Needs
# the x86_64 build (scripts/build.sh win64); runs in the Wine environment of the caller, or starts
# one.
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
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/cursor_bench.exe"
