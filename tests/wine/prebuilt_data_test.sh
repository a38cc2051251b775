# shellcheck shell=bash source-path=SCRIPTDIR
# A data folder whose game was compiled beforehand: "qvbin" lies beside the engine and there is no
# "script" folder. Our compiler has nothing to compile and hands over no files, so the engine runs
# the game from "qvbin" on disk; with no "qvbin" either, the engine names the file it misses.
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
src=$(mktemp -d "${TMPDIR:-/tmp}/qvsrc.XXXXXX")
trap 'rm -rf "$dir" "$src"' EXIT
mkdir -p "$dir/system/DEDid"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
printf 'title = prebuilt\nwidth = 320\nheight = 240\n' >"$src/project.cfg"
# The script runs off its end, which stops the game with error 900000.
printf 'global int score = 7\nlabel SYSTEM_START\nscore += 1\n' >"$src/main.txt"
QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_BIN/qvscript.exe" "Z:$src" "Z:$dir" >/dev/null

run_engine "$dir"
check "no compile error" log_lacks 'compiler'
check "the game runs from qvbin on disk" [ "$(var_values 1000)" = "8" ]
check "running off the end is reported with its default text" \
  log_has $'error\tnumber=900000\tfatal=1\tdialog=1\tcaption=DEREZU Debug Info.\ttext=[対象ファイル]'
check "which says what happened" log_has 'スクリプトの続きを実行できません。'

rm -rf "$dir/qvbin"
run_engine "$dir"
check "without qvbin the engine names the missing configuration" \
  log_has $'error\tnumber=104060\tfatal=1\tdialog=1\tcaption=DEREZU Debug Info.\ttext=[qvbin\\\\qvcfg.qbn]'

finish
