#!/usr/bin/env bash
# A frame sequence in a game, as an author makes one: JPEG frames with greyscale JPEG alpha written
# by netpbm's pnmtojpeg, put into one file by qvframes, played by the game's script. The frame
# composed in memory shows the last frame (the script asks for one beyond it) over the black
# window, opaque where its alpha is 255 and not at all where it is 0; the info command's answers
# reach integer and floating variables.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/source" "$work/pictures"
cat >"$work/source/main.txt" <<'SCRIPT'
global int count = -1
global float value = -1.0
global int after_free = -1
label SYSTEM_START
cg(name = "p", file = "", x = 40, y = 24, order = 1)
frame_sequence(name = "p", file = "anim/flag.qfs", frame = 6)
frame_sequence_info(name = "p", count = 1, out = count)
frame_sequence_info(name = "p", value3 = 1, out = value)
cg(name = "q", file = "", x = 200, y = 24, order = 2)
frame_sequence(name = "q", file = "anim/flag.qfs", frame = -3)
frame_sequence_free(name = "q")
frame_sequence_info(name = "q", count = 1, out = after_free)
label HALT
wait(frames = 1)
jump HALT
SCRIPT
printf 'title = frames\nwidth = 320\nheight = 240\n' >"$work/source/project.cfg"
compile_game "$work/source" "$work/game"

# Flat colours and alpha halves on 8-pixel block edges, which JPEG keeps exact.
python3 - "$work/pictures" <<'PY'
import subprocess, sys
folder = sys.argv[1]
def jpeg(name, magic, width, height, samples):
    pnm = f"{magic}\n{width} {height}\n255\n".encode() + bytes(samples)
    with open(f"{folder}/{name}", "wb") as out:
        out.write(subprocess.run(["pnmtojpeg", "-quality=95"], input=pnm, check=True,
                                 stdout=subprocess.PIPE).stdout)
frames = [((200, 40, 90), 32, 16), ((30, 90, 220), 48, 24)]
for i, (colour, width, height) in enumerate(frames):
    jpeg(f"{i}.jpg", "P6", width, height, list(colour) * width * height)
    # Frame 0 is opaque on its left half, frame 1 on its right half.
    alpha = [255 if (x < width // 2) == (i == 0) else 0 for y in range(height) for x in range(width)]
    jpeg(f"{i}_alpha.jpg", "P5", width, height, alpha)
PY
mkdir -p "$work/game/anim"
"$QV_TOOLS/qvframes" "$work/game/anim/flag.qfs" "$work/pictures/0.jpg" --alpha \
  "$work/pictures/0_alpha.jpg" "$work/pictures/1.jpg" --alpha "$work/pictures/1_alpha.jpg" \
  --values 12,34,56 >/dev/null
check "qvframes refuses an alpha picture without its frame" \
  bash -c "! '$QV_TOOLS/qvframes' '$work/x.qfs' --alpha '$work/pictures/0.jpg' 2>/dev/null"

run_headless "$work/game" --frames 2 --png 2="$work/frame.png"
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "the info command counts 2 frames" [ "$(var_values 1000)" = "2" ]
check "header value 3 reaches a floating variable" [ "$(var_values 1001)" = "56" ]
check "a freed sequence answers 0" [ "$(var_values 1002)" = "0" ]
check "the last frame shows over black where its alpha is 255, the first frame beside it" \
  python3 - "$work/frame.png" "$QV_REPO/tests/wine" <<'PY'
import sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[2])
from png_rows import read_rgb_rows
width, height, rows = read_rgb_rows(sys.argv[1])
pixel = lambda x, y: tuple(rows[y][3 * x:3 * x + 3])
near = lambda a, b: all(abs(p - q) <= 2 for p, q in zip(a, b))
# p shows frame 1 (48 x 24 at 40, 24): clear on its left half, blue on its right half.
for x, y in ((40, 24), (63, 47)):
    assert pixel(x, y) == (0, 0, 0), (x, y, pixel(x, y))
for x, y in ((64, 24), (87, 47)):
    assert near(pixel(x, y), (30, 90, 220)), (x, y, pixel(x, y))
assert pixel(88, 30) == (0, 0, 0), pixel(88, 30)
# q showed frame 0 (32 x 16 at 200, 24) before its sequence was freed: red on its left half.
assert near(pixel(200, 24), (200, 40, 90)), pixel(200, 24)
assert pixel(216, 24) == (0, 0, 0), pixel(216, 24)
PY
finish
