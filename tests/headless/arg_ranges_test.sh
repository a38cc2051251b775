#!/usr/bin/env bash
# Argument ranges: every argument that qvscript's command definitions give a range check refuses a
# value outside it before its command runs, with the numbered error that names the script file and
# line, and the game stops. Values at the edges of the ranges pass.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

# Runs CALL as line 4 of a game's only script (after a frame, so that it runs as a game's later
# line does) and sets RC, OUT and LOG.
run_call() {
  local call=$1 dir
  dir=$(mktemp -d "$work/case.XXXXXX")
  mkdir -p "$dir/script"
  printf '%s\n' 'int three = 3' 'label SYSTEM_START' 'wait(frames = 1)' "$call" \
    'label IDLE' 'wait(frames = 1)' 'jump IDLE' >"$dir/script/main.txt"
  compile_game "$dir/script" "$dir/game"
  run_headless "$dir/game" --frames 30
}

# command | argument = out-of-range value | error number
cases=(
  'cg(name = "a", visible = 2)|101000'
  'cg(name = "a", opacity = 257)|101000'
  'cg(name = "a", mask_opacity = -1)|101000'
  'cg(name = "a", second_fade = 300)|101000'
  'cg(name = "a", keep_buffer = 2)|101000'
  'cg(name = "a", saturation = 257)|101000'
  'cg(name = "a", colour = 0x1000000)|101030'
  'cg(name = "a", blend = 19)|101000'
  'text_attr(colour = 0x1000000)|101030'
  'text_attr(colour2 = -2)|101020'
  'text_attr(gradient = 9)|101000'
  'text_attr(rotation = 9)|101000'
  'text_attr(blend = 2)|101000'
  'text_attr(size = 0)|101000'
  'text_attr(line_height = 257)|101000'
  'text_attr(bold = 2)|101000'
  'text_window(line_at_end = 2)|101000'
  'text_window(page_at_end = -1)|101000'
  'text_window(wait_at_end = 2)|101000'
  'mouse(keyboard = 2)|101000'
  'mouse(joystick = 2)|101000'
  'mouse(mouse = -1)|101000'
  'sound(name = "a", enabled = 2)|101000'
  'sound(name = "a", play = 2)|101000'
  'sound(name = "a", pause = 2)|101000'
  'sound(name = "a", time = -1)|101010'
  'sound(name = "a", repeat = -1)|101010'
  'sound(name = "a", volume = 9999)|101000'
  'sound(name = "a", volume = three * 100)|101000'
  'sound(name = "a", pan = 513)|101000'
  'sound(name = "a", speed = -1)|101000'
  'frame_rate(fps = 0)|101010'
  'frame_rate(skip = 2)|101000'
  'cursor(mode = 3)|101000'
  'cursor(show_on_move = 2)|101000'
  'cursor(show_on_button = 2)|101000'
  'cursor(show_on_wheel = 2)|101000'
  'movie(play = 2)|101000'
  'movie(volume = 257)|101000'
  'save(slot = -1)|101010'
  'save(dno = 0)|101000'
  'load(slot = -1)|101010'
  'load(dno = 1025)|101000'
  'file(cache_image = 5)|101000'
  'file(cache_sound = -1)|101000'
  'window(window = 4)|101000'
  'window(window = 0, z = 4)|101000'
  'window(window = 0, width = 0)|101000'
  'window(window = 0, height = 8193)|101000'
  'window(window = 0, fit_width = 0)|101000'
  'window(window = 0, fit_height = 8193)|101000'
  'window(window = 0, full_screen = 2)|101000'
  'window(window = 0, minimize = 2)|101000'
  'window(window = 0, frame = 2)|101000'
  'window_hide(window = 4)|101000'
)
for entry in "${cases[@]}"; do
  call=${entry%|*}
  number=${entry##*|}
  run_call "$call"
  check "$call: the game ends" grep -q 'ended by the game' <<<"$OUT"
  check "$call: error $number, fatal, at main.txt line 4" \
    grep -q $'^error\tnumber='"$number"$'\tfatal=1\t.*main\\.txt\\\\n\\\\n\\[場所\\]\\\\n4 行目' <<<"$LOG"
done

# The edges of the ranges pass, and so does a text colour of -1 (no second colour).
run_call 'sound(name = "a", enabled = 1, volume = 256, pan = 512, speed = 0, time = 0, repeat = 0)'
check "volume 256, pan 512, speed 0 pass" log_lacks $'error\t'
run_call 'text_attr(colour = 0xFFFFFF, colour2 = -1, size = 256, line_height = 1, gradient = 8, bold = 1)'
check "text colours and sizes at their edges pass" log_lacks $'error\t'
run_call 'frame_rate(fps = 1, skip = 1)'
check "one frame a second passes" log_lacks $'error\t'
finish
