#!/usr/bin/env bash
# The text game through the headless engine: two pages typed into a message layer. The pens it
# saves are the pens the pages' layout gives with the widths it measured, and its frames have ink
# in every predicted glyph box and nowhere else.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

games=$QV_REPO/tests/wine/games
mkdir -p "$work/source"
cp "$games/text/main.txt" "$work/source/"
printf 'title = text test\nwidth = 320\nheight = 240\n' >"$work/source/project.cfg"
compile_game "$work/source" "$work/game"
python3 "$games/text/make_pictures.py" "$work/game"

run_headless "$work/game" --frames 60 --png 20="$work/page1.png" --png 60="$work/page2.png"
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "both pages were shown and the task went on" [ "$(var_values 1006)" = "2" ]
check "the block's text reads back" [ "$(var_values 1007)" = "$(printf 'あ%.0s' {1..21})" ]
check "and its ops" [ "$(var_values 1008)" = "222222222222222222222" ]
pens=()
for name_number in wide=1000 narrow=1001 pen1_x=1002 pen1_y=1003 pen2_x=1004 pen2_y=1005; do
  pens+=("${name_number%=*}=$(var_values "${name_number#*=}")")
done
check "the pens and the ink are where the layout puts them" \
  python3 "$games/text/check_frames.py" "$QV_REPO/tests/wine" "${pens[@]}" \
  "$work/page1.png" "$work/page2.png"
check "the window query: window 0 shown, not minimised, its client 320 wide; window 1 missing" \
  [ "$(var_values 1009),$(var_values 1010),$(var_values 1011),$(var_values 1012)" = "1,0,0,320" ]
finish
