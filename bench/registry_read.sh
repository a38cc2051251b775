#!/usr/bin/env bash
# The registry read under Wine: microseconds per value read through the engine's verbs beside the
# bare RegOpenKeyExA + RegQueryValueExA on the same key (bench/win/registry_bench.cpp). Needs the
# x86_64 build (scripts/build.sh win64); runs in the Wine environment of the caller, or in one
# that wine_run.sh starts for it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
QV_TIMEOUT=120 "$repo/scripts/wine_run.sh" "$repo/out/win64/bin/registry_bench.exe"
