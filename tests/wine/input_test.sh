#!/usr/bin/env bash
# Input from the X server itself: xdotool drives the virtual display as a player's keyboard and
# mouse would. The input game's message waits for a click, then it keeps what Enter, the left
# button and the cursor read every frame; joystick polling is on with no joystick plugged. A
# program of ours then holds Enter through SendInput and minimises the window. The game runs once
# with its frames on the main thread and once on the engine thread.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

# A click beside the window, which the game must not see.
click_beside() {
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
}
drive() {
  QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/input_driver.exe" "input test" \
    "$@" >/dev/null 2>&1 || echo "input_driver $* failed"
}
# True when the cursor is over the X window ID; else raises it and moves the cursor to X, Y in it.
pointer_on() {
  [ "$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')" = "$1" ] && return 0
  xdotool windowraise "$1" mousemove --sync --window "$1" "$2" "$3" 2>/dev/null
  return 1
}
focus_on() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
  xdotool windowfocus "$1" 2>/dev/null
  return 1
}
# Waits until the game says WORD, counting a failure when it never does.
game_says() { check "the game says \"$1\"" wait_for_game_to_say "$1"; }

play() {
  local engine_thread=$1
  local dir window games
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid" "$dir/script"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  games=$(dirname "$0")/games
  cp "$games/input/main.txt" "$dir/script/"
  # Without a frame the X window is the client area, so xdotool's window coordinates are the
  # picture's pixels.
  printf 'title = input test\nwidth = 320\nheight = 240\nframed = 0\nengine_thread = %s\n' \
    "$engine_thread" >"$dir/script/project.cfg"
  python3 "$games/text/make_pictures.py" "$dir"

  start_game "$dir" '"input test"'
  window=$(xdotool search --name '^input test$' | head -n 1)
  # The keyboard state, the left button's too, is sampled once a main-loop turn: each press is
  # held until the game has seen what it causes.
  game_says waiting
  # The window may still be placed after X first lists it, and another may lie over it: the
  # cursor is over the game's window, at its pixel, before the click.
  wait_for "the cursor over the game's window" pointer_on "$window" 100 50 || true
  # Keys go to the X window with the input focus. No window manager gives it to the window here,
  # and Wine may have left it elsewhere while the game's window came up: given as a window manager
  # would, it is kept once the window holds it.
  wait_for "the keyboard focus on the game's window" focus_on "$window" || true
  xdotool mousedown 1  # advances the message
  game_says advanced
  xdotool mouseup 1
  xdotool keydown Return
  game_says held
  xdotool keyup Return
  game_says released
  # A click beside the window is not the game's.
  xdotool mousemove --sync --window "$window" 400 50
  click_beside
  xdotool mousemove --sync --window "$window" 123 45
  game_says cursor
  # Enter pressed again by our own program's SendInput, then the window minimised while it is held.
  drive down 13
  game_says pressed
  drive minimise
  game_says minimised
  drive up 13
  close_game

  echo "engine thread $engine_thread: advanced=$(var_values 1000) enter max=$(var_values 1001) min=$(var_values 1002)" \
    "presses=$(var_values 1003) left presses=$(var_values 1004)" \
    "cursor=$(var_values 1005),$(var_values 1006) joystick presses=$(var_values 1007)" \
    "last key=$(var_values 1008) frames minimised=$(var_values 1012), Enter held in $(var_values 1011)"
  check "the game runs without an error" log_lacks $'error\t'
  check "a click advances the waiting message" [ "$(var_values 1000)" = "1" ]
  check "Enter held counts frames" [ "$(var_values 1001)" -ge 10 ]
  check "Enter released counts down" [ "$(var_values 1002)" -le -5 ]
  check "Enter was pressed twice: xdotool, then SendInput" [ "$(var_values 1003)" = "2" ]
  check "only the click on the window is the game's" [ "$(var_values 1004)" = "1" ]
  check "the cursor is on its pixel" [ "$(var_values 1005),$(var_values 1006)" = "123,45" ]
  check "joysticks on, nothing plugged: nothing pressed" [ "$(var_values 1007)" = "0" ]
  check "the last key down is Enter" [ "$(var_values 1008)" = "13" ]
  check "the window was minimised" [ "$(var_values 1012)" -ge 20 ]
  # The frame in which the window is found minimised still has the snapshot taken before.
  check "a minimised window releases every key, Enter still held" [ "$(var_values 1011)" -le 1 ]
}

play 0
play 1
finish
