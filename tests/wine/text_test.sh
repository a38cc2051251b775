#!/usr/bin/env bash
# Message text on screen: the text game types its two pages with the system's Japanese fonts. The
# pens it saves are the pens the layout gives with the widths it measured, the window on the
# virtual display has ink in every predicted glyph box of the second page and nowhere else, and
# the window query answers for the shown window (not minimised) and for a missing window.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/wine_env.sh
source "$QV_REPO/scripts/wine_env.sh"  # qv_screenshot

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
games=$(dirname "$0")/games
cp "$games/text/main.txt" "$dir/script/"
printf 'title = text test\nwidth = 320\nheight = 240\n' >"$dir/script/project.cfg"
python3 "$games/text/make_pictures.py" "$dir"

start_game "$dir" '"text test"'
# The game says so once the second page has been on screen for a frame.
check "the game says it is ready" wait_for_game_to_say ready
qv_screenshot "$dir/screen.png" || true
close_game

check "the game runs without an error" log_lacks $'error\t'
check "closing the window ends the run cleanly" [ "$RC" -eq 0 ]
check "both pages were shown" [ "$(var_values 1006)" = "2" ]
pens=()
for name_number in wide=1000 narrow=1001 pen1_x=1002 pen1_y=1003 pen2_x=1004 pen2_y=1005; do
  pens+=("${name_number%=*}=$(var_values "${name_number#*=}")")
done
echo "measured: ${pens[*]}"
check "a two-byte character is at most the size wide" [ "$(var_values 1000)" -le 20 ]
check "a one-byte character at most half of it" [ "$(var_values 1001)" -le 10 ]
check "the pens and the ink on screen are where the layout puts them" \
  python3 "$games/text/check_frames.py" "$(dirname "$0")" "${pens[@]}" - "$dir/screen.png"
check "the window query: shown, not minimised, its client 320 wide; window 1 missing" \
  [ "$(var_values 1009),$(var_values 1010),$(var_values 1011),$(var_values 1012)" = "1,0,0,320" ]
finish
