#!/usr/bin/env bash
# Pictures on screen: a game loads a background and a sprite with alpha, fades a third picture and
# moves the sprite over a few frames; the window, photographed on the virtual display, shows
# exactly the frame the composition rules give, whether the frames run on the main thread or on
# the engine thread.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/wine_env.sh
source "$QV_REPO/scripts/wine_env.sh"  # qv_screenshot

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
# The game, its pictures and the frame they must compose to (expected.rgb), shared with the
# headless engine's picture test.
cp "$(dirname "$0")/games/picture/main.txt" "$dir/script/"
python3 "$(dirname "$0")/games/picture/make_pictures.py" "$dir"

for engine_thread in 0 1; do
  printf 'title = picture test\nwidth = 320\nheight = 240\nengine_thread = %s\n' "$engine_thread" \
    >"$dir/script/project.cfg"
  rm -f "$dir/screen.png"
  start_game "$dir" '"picture test"'
  check "engine thread $engine_thread: the game says it is ready" wait_for_game_to_say ready
  # Where the expected frame lies in the screenshot, and how many of its rows differ there.
  screenshot_until_frame "$dir/screen.png" "$dir/expected.rgb" 320 240
  result=$FRAME_FOUND
  close_game
  echo "engine thread $engine_thread, screenshot: $result"

  check "engine thread $engine_thread: the game runs without an error" log_lacks $'error\t'
  check "engine thread $engine_thread: the composed frame is on screen, pixel for pixel" \
    grep -q ': 0 rows differ' <<<"$result"
  check "engine thread $engine_thread: closing the window ends the run cleanly" [ "$RC" -eq 0 ]
done
finish
