#!/usr/bin/env bash
# The picture game of the Wine picture test through the headless engine: the frame composed in
# memory is, pixel for pixel, the frame the composition rules give, the one the Wine test finds on
# the screen.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

games=$QV_REPO/tests/wine/games
mkdir -p "$work/source"
cp "$games/picture/main.txt" "$work/source/"
printf 'title = picture test\nwidth = 320\nheight = 240\n' >"$work/source/project.cfg"
compile_game "$work/source" "$work/game"
python3 "$games/picture/make_pictures.py" "$work/game"

run_headless "$work/game" --frames 10 --png 10="$work/frame10.png"
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "the saved frame is the expected frame, pixel for pixel" \
  python3 - "$work/frame10.png" "$work/game/expected.rgb" "$QV_REPO/tests/wine" <<'PY'
import sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[3])
from png_rows import read_rgb_rows
width, height, rows = read_rgb_rows(sys.argv[1])
expected = open(sys.argv[2], "rb").read()
assert (width, height) == (320, 240), (width, height)
diff = [y for y in range(height) if rows[y] != expected[y * 960:(y + 1) * 960]]
print(f"{len(diff)} rows differ" + (f", the first {diff[0]}" if diff else ""))
sys.exit(1 if diff else 0)
PY
finish
