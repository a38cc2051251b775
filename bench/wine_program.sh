#!/usr/bin/env bash
# Runs one of the Windows benchmark programs (bench/win) of the x86_64 build under Wine:
# out/win64/bin/NAME.exe with the words after NAME. Needs scripts/build.sh win64; runs in the Wine
# environment of the caller, or starts one and ends it.
# Usage: bench/wine_program.sh NAME [ARGUMENTS...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: bench/wine_program.sh NAME [ARGUMENTS...]}
shift
# shellcheck source-path=SCRIPTDIR source=../scripts/wine_env.sh
source "$repo/scripts/wine_env.sh"
own_env=0
if [[ -z ${QV_ENV_DIR:-} ]]; then
  QV_QUIET=1 qv_env_start
  own_env=1
fi
cleanup() { if ((own_env)); then qv_env_stop; fi; }
trap cleanup EXIT
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/$name.exe" "$@"
