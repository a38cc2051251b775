#!/usr/bin/env bash
# Input from the X server itself: xdotool drives the virtual display as a player's keyboard and
# mouse would. The input game's message waits for a click, then it keeps what Enter, the left
# button and the cursor read every frame; joystick polling is on with no joystick plugged. A
# program of ours then holds Enter through SendInput and minimises the window. The game runs once
# with its frames on the main thread and once on the engine thread.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

# A player's click lasts a few frames; the keyboard state is sampled once a main-loop turn.
click() {
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
}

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
  sleep 1
  window=$(xdotool search --name '^input test$' | head -n 1)
  xdotool mousemove --window "$window" 100 50
  sleep 0.3
  click  # advances the message
  sleep 0.5
  xdotool keydown Return
  sleep 0.5
  xdotool keyup Return
  sleep 0.3
  # A click beside the window is not the game's.
  xdotool mousemove --window "$window" 400 50
  click
  sleep 0.3
  xdotool mousemove --window "$window" 123 45
  sleep 0.5
  # Enter pressed again by our own program's SendInput, then the window minimised while it is held.
  QV_TIMEOUT=20 "$QV_REPO/scripts/wine_run.sh" "$QV_VARIANTS/input_driver.exe" "input test" \
    down 13 sleep 300 minimise sleep 500 up 13 >/dev/null 2>&1 || echo "input_driver failed"
  sleep 0.3
  close_game

  echo "engine thread $engine_thread: advanced=$(var_values 1000) enter max=$(var_values 1001) min=$(var_values 1002)" \
    "presses=$(var_values 1003) left presses=$(var_values 1004)" \
    "cursor=$(var_values 1005),$(var_values 1006) joystick presses=$(var_values 1007)" \
    "last key=$(var_values 1008) frames minimised=$(var_values 1012), Enter held in $(var_values 1011)"
  check "the game runs without an error" log_lacks $'error\t'
  check "a click advances the waiting message" [ "$(var_values 1000)" = "1" ]
  check "Enter held for half a second counts frames" [ "$(var_values 1001)" -ge 10 ]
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
