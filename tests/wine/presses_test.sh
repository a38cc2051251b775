#!/usr/bin/env bash
# Presses too short for a snapshot: xdotool clicks the left button and taps A with no delay
# between down and up, so both fall between two of the main loop's keyboard samples. Each one
# counts as one press, held for a single frame; the presses game counts them, three clicks and
# three taps, each sent as soon as the game has counted the one before, often in the very next
# frame. With the frames on the main thread and on the engine
# thread.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=pointer_lib.sh
source "$(dirname "$0")/pointer_lib.sh"

# Waits up to 30 s (or TRIES looks 0.2 s apart) until the headless log has told COUNT presses of KIND (click or
# tap), or that the game is ready.
wait_presses() {
  local _
  for _ in $(seq 1 "${3:-150}"); do
    [ "$(grep -ca $'^msgbox\tcaption=presses\ttext='"$1"$'\t' "$GAME_DIR/headless.log" 2>/dev/null)" \
      -ge "$2" ] && return 0
    sleep 0.2
  done
  return 1
}

LOG=""
for engine_thread in 0 1; do
  what="engine thread $engine_thread"
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid" "$dir/script"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  cp "$(dirname "$0")/games/presses/main.txt" "$dir/script/"
  # Without a frame the X window is the client area: the clicks land on the picture.
  printf 'title = presses\nwidth = 320\nheight = 240\nframed = 0\nengine_thread = %s\n' \
    "$engine_thread" >"$dir/script/project.cfg"
  start_game "$dir" '"presses"'
  # The first click is the game's sign that its window has the pointer; it is not counted.
  check "$what: the window has the pointer" click_until_seen '^presses$' wait_presses ready 1 3
  for n in 1 2 3; do
    xdotool click 1
    check "$what: click $n counts" wait_presses click "$n"
  done
  for n in 1 2 3; do
    xdotool key a
    check "$what: tap $n counts" wait_presses tap "$n"
  done
  close_game
  echo "$what: clicks=$(var_values 1000) taps=$(var_values 1001) longest=$(var_values 1002)"
  check "$what: the game runs without an error" log_lacks $'error\t'
  check "$what: three clicks and three taps" [ "$(var_values 1000) $(var_values 1001)" = "3 3" ]
  # The engine thread may take a snapshot made between a press's down and up, a frame late.
  [ "$engine_thread" = 1 ] ||
    check "$what: each read held for one frame" [ "$(var_values 1002)" = 1 ]
done
finish
