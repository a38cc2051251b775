#!/usr/bin/env bash
# Start-up as a player sees it: the command-line switches, the compression library, a second
# start, and a fatal error that must end the program.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

engine=$(basename "$QV_ENGINE")

# "/info" shows the library notices in the error dialog and ends.
dir=$(new_data_folder)
run_engine "$dir" /Info
check "/info exits" [ "$RC" -eq 0 ]
check "/info shows error 100000 titled License Information" \
  log_has $'error\tnumber=100000\tfatal=1\tdialog=1\tcaption=License Information\ttext=■ライセンスについて'
check "/info opens nothing else" [ "$(grep -c . <<<"$LOG")" -eq 1 ]

# "/qvcfg" starts the settings tool in the data folder and ends.
cp "$QV_OUTSIDE/ミルテ.exe" "$dir/"
run_engine "$dir" /QVCFG
wait_for "the settings tool's record" grep -q settings_tool "$dir/headless.log" || true
LOG=$(iconv -f CP932 -t UTF-8 "$dir/headless.log" 2>/dev/null || true)
check "/qvcfg exits" [ "$RC" -eq 0 ]
check "/qvcfg starts the settings tool with its switch" log_has $'settings_tool\targs=/qvcfg'

# Without a compiler or packed data the start ends with the notices (a fatal error) and the
# process ends by itself.
dir=$(new_data_folder)
run_engine "$dir"
check "a fatal start-up error ends the process" [ "$RC" -eq 0 ]
check "the missing compiler is reported as error 100000" \
  log_has $'error\tnumber=100000\tfatal=1\tdialog=1\tcaption=License Information'

# Without the compression library the start ends after the pack step, naming the system's error.
rm "$dir/QVSnp.dll"
run_engine "$dir"
check "exits cleanly without QVSnp.dll" [ "$RC" -eq 0 ]
check "names the missing library and the error number" \
  log_has $'msgbox\tcaption=\ttext=QVSnp.dll エラーです。\\r\\n\\r\\nエラー番号 = 126'
check "ends before the compiler step" log_lacks 'number=100000'

# A library without one entry: its box, and start-up goes on to the next step.
cp "$QV_VARIANTS/qvsnp_no_compress/QVSnp.dll" "$dir/"
run_engine "$dir"
check "a missing entry is named" log_has $'msgbox\tcaption=\ttext=QVSnp_Compress が見つかりません。'
check "start-up goes on after a missing entry" log_has $'error\tnumber=100000'
cp "$QV_VARIANTS/qvsnp_no_uncompress/QVSnp.dll" "$dir/"
run_engine "$dir"
check "a missing Uncompress entry is named" log_has $'text=QVSnp_Uncompress が見つかりません。'
check "Compress is present in that variant" log_lacks 'QVSnp_Compress が'

# A second start of the same program, or of another program on the same data, ends at once.
# The first instance runs without the log, so it waits in its error dialog holding its mutexes.
dir=$(new_data_folder)
cp "$dir/$engine" "$dir/other.exe"
QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$dir/$engine" >/dev/null 2>&1 &
first=$!
background_pids+=("$first")
check "the first instance shows its error dialog" \
  wait_for "the first instance's error dialog" window_listed '"License Information"'
run_engine "$dir"
check "a second start of the same program exits" [ "$RC" -eq 0 ]
check "the second start shows nothing" [ -z "$LOG" ]
QV_ENGINE=$dir/other.exe run_engine "$dir"
check "another program on the same data exits" [ "$RC" -eq 0 ]
check "it is refused before the compiler step" log_lacks 'number=100000'
# The first instance never ends by itself: refusals that came while it waits were not waiting
# for it.
check "both refusals came while the first instance still waits" kill -0 "$first"
kill "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true

# A program path longer than the engine takes is refused with a message, never cut.
long=$(new_temp_folder long)
deep=$long/$(printf 'folder%03d/' $(seq 1 40) | tr -d '\n')
mkdir -p "$deep"
cp "$QV_ENGINE" "$QV_BIN/QVSnp.dll" "$deep/"
QV_ENGINE=$deep/$engine run_engine "$deep"
LOG=$(iconv -f CP932 -t UTF-8 "$deep/headless.log" 2>/dev/null || true)
check "a too long program path is refused" log_has 'プログラムのパスが長すぎます。'

finish
