#!/usr/bin/env bash
# The DirectX version check of start-up under Wine: the first check of a process, later checks and
# a bare system-folder query (bench/win/directx_version_bench.cpp). Start-up as a whole, with and
# without the check, is bench/startup.sh given an engine built before the check beside this one.
# Needs the x86_64 build (scripts/build.sh win64); runs in the Wine environment of the caller, or
# in one that wine_run.sh starts for it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/directx_version_bench.exe"
