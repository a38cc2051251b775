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

# The script data is read ahead of its step, yet a file it lacks is reported where the script data
# loads: after the boxes of the steps before it (here the sound device's, with no sound server),
# once, with its dialog.
mv "$dir/qvbin/qvc.qbn" "$src/"
PULSE_SERVER=unix:/nonexistent run_engine "$dir"
check "a missing command file is reported after the sound device's box" \
  log_in_order $'msgbox\tcaption=サウンド初期化エラー' \
  $'error\tnumber=104060\tfatal=1\tdialog=1\tcaption=DEREZU Debug Info.\ttext=[qvbin\\\\qvc.qbn]'
check "and only that is reported" [ "$(grep -c $'^error\t' <<<"$LOG")" = 1 ]

rm -rf "$dir/qvbin"
run_engine "$dir"
check "without qvbin the engine names the missing configuration" \
  log_has $'error\tnumber=104060\tfatal=1\tdialog=1\tcaption=DEREZU Debug Info.\ttext=[qvbin\\\\qvcfg.qbn]'

finish
