#!/usr/bin/env bash
# Runs one benchmark program of bench/win (its name, without ".exe") under Wine: in the Wine
# environment of the caller, or in one of its own. Needs the x86_64 build (scripts/build.sh win64).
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
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/$1.exe"
