#!/usr/bin/env bash
# Picture operations in a game: a picture scaled, one blurred, one turned by 30 degrees, a wipe
# halfway through a rule picture and two pictures exchanged show, photographed on the virtual
# display, exactly the frame the operations' rules give; refused operations show their messages.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/wine_env.sh
source "$QV_REPO/scripts/wine_env.sh"  # qv_screenshot

# A data folder whose script folder the stand-in compiler compiles at start-up.
game_folder() {
  local dir
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid" "$dir/script"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  python3 "$(dirname "$0")/games/cg_process/make_pictures.py" "$dir"
  printf 'title = picture operations\nwidth = 320\nheight = 240\n' >"$dir/script/project.cfg"
  echo "$dir"
}

dir=$(game_folder)
cp "$(dirname "$0")/games/cg_process/main.txt" "$dir/script/"
start_game "$dir" '"picture operations"'
check "the game says it is ready" wait_for_game_to_say ready
screenshot_until_frame "$dir/screen.png" "$dir/expected.rgb" 320 240
result=$FRAME_FOUND
close_game
echo "screenshot: $result"
check "the game runs without an error" log_lacks $'error\t'
check "the operated pictures are on screen, pixel for pixel" grep -q ': 0 rows differ' <<<"$result"

# Refused operations. A canvas that would be empty shows its box and the game goes on; one too
# wide shows the size box and stops the game with 100010.
dir=$(game_folder)
printf '%s\n' 'label SYSTEM_START' 'cg(name = "a", file = "small.bmp", order = 1)' \
  'cg_process(name = "a", resize = 1, x0 = -40)' 'cg_process(name = "a", resize = 1, x0 = 9000)' \
  >"$dir/script/main.txt"
run_engine "$dir"
check "an empty canvas shows the resize box" log_has 'リサイズ後のサイズが不正です。'
check "a canvas wider than 8192 shows the size box" log_has 'ＣＧサイズが大きすぎます。X=9039, Y=29'
check "and stops with 100010" log_has $'error\tnumber=100010\tfatal=1'

for case in 'rotate = 1, x0 = 0|101282' 'brightness = 1, p1 = -1|101000'; do
  dir=$(game_folder)
  printf '%s\n' 'label SYSTEM_START' 'cg(name = "a", file = "small.bmp", order = 1)' \
    "cg_process(name = \"a\", ${case%|*})" >"$dir/script/main.txt"
  run_engine "$dir"
  check "${case%|*} reports ${case#*|}" log_has $'error\tnumber='"${case#*|}"$'\tfatal=1'
done
finish
