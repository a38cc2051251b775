#!/usr/bin/env bash
# The Flash movie commands and the DirectX version under Wine. One game shows a movie, asks about
# it, opens five more one over the other for their root variable "derezu" and closes (games/flash).
# It runs three times: without a Flash control (Wine has none), with "atl.dll" disabled, and with
# our control stand-in registered under the control's class id in this session's prefix (and
# removed again), while a program of ours drags the window's edge, and once more with the engine
# thread, closed while the movie plays. Then the old system report
# ".\info.txt" is removed only when Direct3D drawing is chosen (draw mode 0, or E-mote).
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/wine_env.sh
source "$QV_REPO/scripts/wine_env.sh"  # qv_screenshot
reg() { QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" reg "$@" >/dev/null 2>&1; }
class_key='HKLM\Software\Classes\CLSID\{D27CDB6E-AE6D-11CF-96B8-444553540000}'
unregister() { reg delete "$class_key" /f || true; }
trap 'unregister; end_test' EXIT

games=$(dirname "$0")/games
dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
iconv -f UTF-8 -t CP932 "$games/flash/main.txt" >"$dir/script/main.txt"
printf 'title = flash test\nwidth = 320\nheight = 240\nresizable = 1\n' >"$dir/script/project.cfg"
python3 "$games/flash/make_movies.py" "$dir"

box='変数 derezu が見つかりませんでした。'
count() { grep -cF -- "$1" <<<"$LOG" || true; }

# Without a control the window is shown and every answer about the movie is 0; no box.
unregister
run_engine "$dir"
check "no control: the game ends by itself" [ "$RC" -eq 0 ]
check "no control: the answers" [ "$(var_values 1000)" = '0|0|0|0|77|0|0|0|0|0|0|320' ]
check "no control: no root variables" [ "$(var_values 1001)" = '0|0|0|0|0' ]
check "no control: no box" log_lacks $'msgbox\t'
check "DirectX 9 under Wine" [ "$(var_values 1002)" = 9 ]

# Without "atl.dll" the box says so once a run; the movie counts as shown.
WINEDLLOVERRIDES=atl=d run_engine "$dir"
check "no atl.dll: the game ends by itself" [ "$RC" -eq 0 ]
check "no atl.dll: one box" [ "$(count 'ATL.DLLが見つかりませんでした。')" -eq 1 ]
check "no atl.dll: shown without a control" [ "$(var_values 1000)" = '0|0|0|0|77|0|0|0|0|0|0|320' ]

# With the stand-in.
cp "$QV_OUTSIDE/qvflash.dll" "$dir/"
check "the stand-in is registered" reg add "$class_key\\InprocServer32" /ve /d "Z:${dir//\//\\}\\qvflash.dll" /f
check "in the apartment" reg add "$class_key\\InprocServer32" /v ThreadingModel /d Apartment /f
start_game "$dir" '"flash test"'
check "the game's window appears" [ "$GAME_SHOWN" -eq 1 ]
DRIVEN=$(QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/sizing_driver.exe" \
  "flash test" drag right 160 0 client origin 2>/dev/null | tr -d '\r') || true
read -r width height < <(awk '$1 == "client" { print $2, $3 }' <<<"$DRIVEN")
read -r origin_x origin_y < <(awk '$1 == "origin" { print $2, $3 }' <<<"$DRIVEN")
# The stand-in paints its window in the movie's red background: on screen over the host's scaled
# rectangle (as in the resizing check below), at its corners' pixels and its middle, and not two
# pixels beside any of its four sides. Until the engine has moved the host after the drag, the
# screen may still show the old place.
if [ -n "${width:-}" ] && [ -n "${origin_x:-}" ]; then
  x=$((origin_x + 40 * width / 320)) y=$((origin_y + 30 * height / 240))
  w=$((160 * width / 320)) h=$((120 * height / 240))
  points=("$x" "$y" $((x + w - 1)) "$y" "$x" $((y + h - 1)) $((x + w - 1)) $((y + h - 1))
    $((x + w / 2)) $((y + h / 2))
    $((x - 2)) $((y + h / 2)) $((x + w / 2)) $((y - 2)) $((x + w + 1)) $((y + h / 2))
    $((x + w / 2)) $((y + h + 1)))
  shot=$QV_TEST_TEMP/flash.png
  red_at_host() {
    qv_screenshot "$shot" || true
    reds=""
    for colour in $(python3 "$QV_REPO/tests/wine/png_rows.py" "$shot" "${points[@]}"); do
      if [ "$colour" = ff0000 ]; then reds+=r; else reds+=-; fi
    done
    [ "$reds" = "rrrrr----" ]
  }
  wait_for "the stand-in's window at the host's place" red_at_host || true
  check "the stand-in's window shows red at the host's scaled place ($reds)" [ "$reds" = "rrrrr----" ]
fi
wait_for_game_end
check "with the control: the game ends by itself" [ "$RC" -eq 0 ]
# 50 frames, playing, the user value, derezu = 12; after 7 seconds the movie has stopped at its
# last frame; the last movie's 24 frames; after the close only the rectangle is left.
check "with the control: the answers" [ "$(var_values 1000)" = '0|0|50|1|77|12|0|49|24|0|0|320' ]
check "the root variable's texts" [ "$(var_values 1001)" = '12|-7|0|0|0' ]
check "a box for each text that is no integer" [ "$(count "$box")" -eq 3 ]
expected_path="z:${dir//\//\\\\}\\\\フラッシュ.swf"
check "put_Movie gets the working folder and the Japanese name" \
  grep -qiF -- $'flash\tcall=Movie\tpath='"$expected_path"$'\tread=1' <<<"$LOG"
check "the compressed movies' frame count" log_has $'flash\tcall=TotalFrames\tvalue=24'
check "six controls made" [ "$(count $'flash\tcall=create')" -eq 6 ]
check "each released to 0 (second opens and the close)" [ "$(count $'flash\tcall=destroyed')" -eq 6 ]
check "the host's place and size, activated in place in it" \
  log_has $'flash\tcall=DoVerb\tverb=-5\twindow=1\thost_x=40\thost_y=30\tx=0\ty=0\twidth=160\theight=120'
check "the drag widened the client" [ "${width:-0}" -gt 320 ]
if [ -n "${width:-}" ]; then
  # The place at the picture's scale in the client, the size at the frame's (the two agree here).
  check "resizing moves the host with a ${width}x${height} client" \
    log_has $'flash\tcall=SetObjectRects\thost_x='"$((40 * width / 320))"$'\thost_y='"$((30 * height / 240))"$'\tx=0\ty=0\twidth='"$((160 * width / 320))"$'\theight='"$((120 * height / 240))"
fi
check "no error" log_lacks $'error\t'

# With the engine thread the control is still made and called on the window thread; a movie still
# shown when the window is closed is released at shutdown.
printf 'title = flash test\nwidth = 320\nheight = 240\nengine_thread = 1\n' >"$dir/script/project.cfg"
start_game "$dir" '"flash test"'
movie_asked() { grep -qa $'flash\tcall=TotalFrames\tvalue=50' "$dir/headless.log" 2>/dev/null; }
wait_for "the movie asked for its frames" movie_asked || true
close_game
check "engine thread: the game ends cleanly" [ "$RC" -eq 0 ]
check "engine thread: the movie was given and asked" log_has $'flash\tcall=TotalFrames\tvalue=50'
check "engine thread: one control, released to 0 at shutdown" \
  [ "$(count $'flash\tcall=create') $(count $'flash\tcall=destroyed')" = '1 1' ]
check "engine thread: the answers so far" [ "$(var_values 1000 | cut -d'|' -f1-6)" = '0|0|50|1|77|12' ]
unregister

# The old report file goes only when Direct3D drawing is chosen.
report=$(new_data_folder)
mkdir -p "$report/system/DEDid" "$report/script"
cp "$QV_OUTSIDE/DEDid.exe" "$report/system/DEDid/"
printf 'label SYSTEM_START\nend_program(restart = 0)\n' >"$report/script/main.txt"
# qvcfg.dat: 32 words, the draw mode in word 8.
draw_mode() { python3 -c 'import struct,sys; sys.stdout.buffer.write(struct.pack("<32I", *([0] * 8 + [int(sys.argv[1])] + [0] * 23)))' "$1" >"$report/qvcfg.dat"; }
for case in "0 plain gone" "2 plain stays" "2 emote gone"; do
  read -r mode with outcome <<<"$case"
  draw_mode "$mode"
  echo old >"$report/info.txt"
  rm -f "$report/QVEmote.dll" "$report/emotedriver.dll"
  [ "$with" = emote ] && cp "$QV_OUTSIDE/QVEmote.dll" "$QV_OUTSIDE/emotedriver.dll" "$report/"
  run_engine "$report"
  check "draw mode $mode ($with): the game ends" [ "$RC" -eq 0 ]
  if [ "$outcome" = gone ]; then
    check "draw mode $mode ($with): info.txt is removed" [ ! -e "$report/info.txt" ]
  else
    check "draw mode $mode ($with): info.txt stays" [ -e "$report/info.txt" ]
  fi
done
finish
