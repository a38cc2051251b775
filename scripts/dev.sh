#!/usr/bin/env bash
# Runs a game's data folder in development use: compiles FOLDER/script with the native qvscript
# first (a script error is printed here as file:line: text, and nothing starts), then lays the
# engine, its compression library and our script compiler (system\DEDid\DEDid.exe) into FOLDER
# and starts the engine there under Wine. The engine compiles FOLDER/script (see "Writing
# scripts" in the README) and runs it. An error the engine reports is shown in its dialog and
# printed here too; after a fatal one this exits with 1. Edit a script, run this again.
#   scripts/dev.sh FOLDER [engine arguments...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
folder=$(cd "${1:?usage: scripts/dev.sh FOLDER}" && pwd)
shift
bash "$repo/scripts/build.sh" native --target qvscript >/dev/null
bash "$repo/scripts/build.sh" win64 --target qvengine qvsnp dedid >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qvdev.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The compiled files of this check are thrown away: the engine gets its own from DEDid.exe.
if compgen -G "$folder/script/*.txt" >/dev/null; then
  "$repo/out/native/tools/qvscript" "$folder/script" "$scratch" >/dev/null || exit 1
fi

mkdir -p "$folder/system/DEDid"
cp "$repo/out/win64/bin/qvengine.exe" "$repo/out/win64/bin/QVSnp.dll" "$folder/"
cp "$repo/out/win64/outside_tools/DEDid.exe" "$folder/system/DEDid/"
reports="$scratch/reports.log"
rc=0
QV_REPORT_COPY="Z:$reports" QV_TIMEOUT=${QV_TIMEOUT:-3600} \
  "$repo/scripts/wine_run.sh" "$folder/qvengine.exe" "$@" || rc=$?
# Each report as the dialog showed it: its number, then its text (Shift-JIS in the file).
fatal=0
if [ -s "$reports" ]; then
  while IFS= read -r record; do
    number=$(sed -n 's/.*\tnumber=\([0-9]*\).*/\1/p' <<<"$record")
    text=$(sed -n 's/.*\ttext=//p' <<<"$record")
    case $record in *$'\tfatal=1\t'*) fatal=1 ;; esac
    printf 'qvengine: error %s\n%b\n' "$number" "$text" >&2
  done < <(iconv -f CP932 -t UTF-8 "$reports")
fi
[ "$fatal" -eq 0 ] || exit 1
exit "$rc"
