#!/usr/bin/env bash
# The demo game, built as scripts/demo.sh builds it, through the headless engine: frame 261 is the
# same picture in every run of the same seed, with the background and the balls where the script
# puts them.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

compile_game "$QV_REPO/demo/script" "$work/stage"
python3 "$QV_REPO/demo/make_pictures.py" "$work/stage" "$QV_TOOLS/qvframes"
cp "$QV_REPO/demo/data/"* "$work/stage/"
mkdir -p "$work/game"
"$QV_TOOLS/qvpack" "$work/game/data.qpf" "$work/stage" >/dev/null
# The intro movie must exist. The headless engine ends it after the length its header gives, here
# 4 seconds (100 frames of 40 ms), so the intro lasts its 200 frames after the first and every
# frame below comes 201 frames later.
python3 -c '
import struct, sys
avih = struct.pack("<14I", 40000, 0, 0, 0, 100, 0, 1, 0, 320, 240, 0, 0, 0, 0)
hdrl = b"LIST" + struct.pack("<I", 4 + 64) + b"hdrl" + b"avih" + struct.pack("<I", 56) + avih
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", 4 + len(hdrl)) + b"AVI " + hdrl)
' "$work/game/intro.avi"

run_headless "$work/game" --frames 261 --seed 5489 --png 261="$work/first.png"
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "the script counted 60 frames" [ "$(var_values 1000)" = "60" ]
check "the red ball rolled 4 a frame" [ "$(var_values 1001)" = "176" ]
# The second run goes on to the thumbnail (the frames are the costly part of this test).
run_headless "$work/game" --frames 451 --seed 5489 --png 261="$work/second.png" --start-ms 123456
check "the longer run ends at its frame limit too" [ "$RC" -eq 0 ]
check "frame 261 is the same picture in another run" cmp -s "$work/first.png" "$work/second.png"

check "the frame shows the background and the balls where the script put them" \
  python3 - "$work/first.png" "$QV_REPO/demo" "$QV_REPO/tests/wine" <<'PY'
import sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path[:0] = sys.argv[2:4]
import make_pictures as pictures
from png_rows import read_rgb_rows

width, height, rows = read_rgb_rows(sys.argv[1])
pixel = lambda x, y: tuple(rows[y][3 * x:3 * x + 3])
assert (width, height) == (640, 480), (width, height)
# Above the gold ball only the sky shows.
for y in range(60):
    for x in range(width):
        assert pixel(x, y) == pictures.background(x, y)[:3], (x, y, pixel(x, y))
# The opaque middle of the red ball (x = 176, y = 230) and of the green one (y = 150 + 32).
red = pictures.ball((230, 60, 60))(31, 31)
green = pictures.ball((60, 200, 90))(31, 31)
assert pixel(176 + 31, 230 + 31) == red[:3], pixel(176 + 31, 230 + 31)
assert pixel(300 + 31, 182 + 31) == green[:3], pixel(300 + 31, 182 + 31)
PY

check "the game saved a 160 x 120 thumbnail of the screen at its fourth second" \
  python3 - "$work/game/thumb.png" "$QV_REPO/tests/wine" <<'PY'
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[2])
from png_rows import read_rgb_rows
width, height, rows = read_rgb_rows(sys.argv[1])
assert (width, height) == (160, 120), (width, height)
PY
finish
