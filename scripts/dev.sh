#!/usr/bin/env bash
# Runs a game's data folder in development use: lays the engine, its compression library and our
# script compiler (system\DEDid\DEDid.exe) into FOLDER and starts the engine there under Wine. The
# engine compiles FOLDER/script (see "Writing scripts" in the README) and runs it. Edit a script,
# run this again.
#   scripts/dev.sh FOLDER [engine arguments...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
folder=$(cd "${1:?usage: scripts/dev.sh FOLDER}" && pwd)
shift
bash "$repo/scripts/build.sh" win64 --target qvengine qvsnp dedid >/dev/null
mkdir -p "$folder/system/DEDid"
cp "$repo/out/win64/bin/qvengine.exe" "$repo/out/win64/bin/QVSnp.dll" "$folder/"
cp "$repo/out/win64/outside_tools/DEDid.exe" "$folder/system/DEDid/"
QV_TIMEOUT=${QV_TIMEOUT:-3600} exec "$repo/scripts/wine_run.sh" "$folder/qvengine.exe" "$@"
