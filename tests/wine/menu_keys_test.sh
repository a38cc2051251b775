#!/usr/bin/env bash
# Menus and the keys a player uses on them, with the menu keys game, whose right click opens a
# pop-up menu at the cursor while the game waits for Enter.
# With the headless log on, the pop-up is written there with its position: in a window, and in a
# maximised one whose square picture has black borders left and right, it opens at the cursor.
# Then a player opens the real menu (no headless log) and picks an item with Down and Return: the
# Return that picked it never reaches the game, which still waits for Enter; its next Enter does.
# The same for the Return that answers the input dialog. With the frames on the main thread and on
# the engine thread.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=pointer_lib.sh
source "$(dirname "$0")/pointer_lib.sh"

game_folder() {  # ENGINE_THREAD
  local dir
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid" "$dir/script"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  cp "$(dirname "$0")/games/menu_keys/main.txt" "$dir/script/"
  printf 'title = mk start\nwidth = 240\nheight = 240\nresizable = 1\nengine_thread = %s\n' \
    "$1" >"$dir/script/project.cfg"
  echo "$dir"
}

# The first of the titles "mk WORD" given that the game's window shows within 30 s (or TRIES
# looks 0.2 s apart); none: empty.
title_among() {
  local word _
  for _ in $(seq 1 "${TRIES:-150}"); do
    for word in "$@"; do
      if xwininfo -root -tree 2>/dev/null | grep -qF "\"mk $word\""; then
        echo "$word"
        return 0
      fi
    done
    sleep 0.2
  done
}

# Waits up to 30 s until the game shows COUNT windows: the open pop-up menu is one of them.
wait_shown_windows() {
  local _
  for _ in $(seq 1 150); do
    [ "$(xdotool search --onlyvisible --class qvengine 2>/dev/null | wc -l)" -eq "$1" ] && return 0
    sleep 0.2
  done
  return 1
}

# The game has seen a left click: its title says so.
armed() { [ "$(TRIES=5 title_among armed)" = armed ]; }

# Waits up to 30 s (or TRIES looks 0.2 s apart) until the headless log holds COUNT pop-up records.
wait_popups() {
  local _
  for _ in $(seq 1 "${TRIES:-150}"); do
    [ "$(grep -ca $'^popup\tset=1' "$GAME_DIR/headless.log" 2>/dev/null)" -ge "$1" ] && return 0
    sleep 0.2
  done
  return 1
}

# Right clicks where the cursor is until the headless log holds COUNT pop-ups; the cursor's screen
# position goes to CURSOR ("x=X\ty=Y"). 1 when no pop-up came.
right_click_for_popup() {
  local _
  CURSOR=$(xdotool getmouselocation | sed -E 's/^x:(-?[0-9]+) y:(-?[0-9]+) .*/x=\1\ty=\2/')
  for _ in $(seq 1 30); do
    xdotool click 3
    TRIES=5 wait_popups "$1" && return 0
  done
  return 1
}

dir=$(game_folder 0)
start_game "$dir" '"mk ready"'
check "the game has the pointer" click_until_seen '^mk ' armed
check "a right click in the window asks for the pop-up" right_click_for_popup 1
windowed=$CURSOR
QV_TIMEOUT=30 "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/sizing_driver.exe" "mk armed" \
  maximise >/dev/null 2>&1 || echo "sizing_driver failed"
# Maximised on the 1280 x 1024 display, the square picture lies between black borders.
xdotool mousemove 699 499 mousemove 700 500
check "a right click in the maximised window asks for the pop-up" right_click_for_popup 2
maximised=$CURSOR
close_game
echo "pop-ups: $(grep -a $'^popup' <<<"$LOG" | cut -f1-4 | tr '\n\t' '; ')"
check "the game runs without an error" log_lacks $'error\t'
check "in the window the pop-up opens at the cursor ($windowed)" \
  log_has $'popup\tset=1\t'"$windowed"$'\tanswer=0\titem=0,21,-,One\titem=0,22,-,Two'
check "maximised, with black borders, it opens at the cursor ($maximised)" \
  log_has $'popup\tset=1\t'"$maximised"$'\tanswer=0'

for engine_thread in 0 1; do
  what="engine thread $engine_thread"
  GAME_DIR=$(game_folder "$engine_thread")
  GAME_ENGINE=$(basename "$QV_ENGINE")
  QV_TIMEOUT=90 "$QV_REPO/scripts/wine_run.sh" "$GAME_DIR/$GAME_ENGINE" </dev/null >/dev/null 2>&1 &
  GAME_PID=$!
  background_pids+=("$GAME_PID")
  check "$what: the game is up" [ "$(title_among ready)" = ready ]
  # The click also gives the window the keyboard.
  check "$what: the game has the pointer" click_until_seen '^mk ' armed
  xdotool click 3
  check "$what: the right click opens the menu" wait_shown_windows 2
  # A player's Return lasts a few frames: the menu ends on its down, its up comes later.
  xdotool key Down keydown Return
  sleep 0.15
  xdotool keyup Return
  check "$what: Down and Return pick an item, and the game does not see that Return" \
    [ "$(title_among picked enter)" = picked ]
  xdotool key space
  check "$what: Space is seen, and still no Return" [ "$(title_among space enter)" = space ]
  xdotool key Return
  check "$what: the next Return is the game's" [ "$(title_among enter)" = enter ]
  # The input dialog: a click into its edit box gives it the keyboard (it lies at three fifths
  # of the dialog's height), and Return answers it.
  dialog=$(title_among ask)
  check "$what: the game asks for a name" [ "$dialog" = ask ]
  geometry=$(xwininfo -name "mk ask" 2>/dev/null || true)
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  width=$(sed -n 's/.*Width: *//p' <<<"$geometry")
  height=$(sed -n 's/.*Height: *//p' <<<"$geometry")
  xdotool mousemove $((${x:-0} + ${width:-0} / 2)) $((${y:-0} + ${height:-0} * 61 / 100)) click 1
  xdotool keydown Return
  sleep 0.15
  xdotool keyup Return
  check "$what: Return answers the dialog" [ "$(title_among asked enter2)" = asked ]
  xdotool key space
  check "$what: Space is seen, and not the Return that answered" \
    [ "$(title_among space2 enter2)" = space2 ]
  xdotool key Return
  check "$what: the next Return is the game's again" [ "$(title_among enter2)" = enter2 ]
  close_game
done
finish
