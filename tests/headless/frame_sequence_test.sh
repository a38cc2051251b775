#!/usr/bin/env bash
# A frame sequence in a game, as an author makes one: JPEG frames with greyscale JPEG alpha written
# by netpbm's pnmtojpeg, put into one file by qvframes, played by the game's script. The frame
# composed in memory shows the last frame (the script asks for one beyond it) over the black
# window, opaque where its alpha is 255 and not at all where it is 0; the info command's answers
# reach integer and floating variables. A table of pictures beside it, each shown step by step over
# a few game frames, covers frame numbers below, inside and beyond the file's range, alpha flags
# other than 1 (drawn opaque), frames of other sizes in one picture, and free and reload: each must
# look as the last frame it was shown, with nothing left of the frames before. Info into a text
# variable ends the game with its error, whether the picture has a sequence or not.
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/source" "$work/pictures"
# The table, read by the script writer below and by the check of the composed frame.
cat >"$work/cases.py" <<'PY'
RED, BLUE = (200, 40, 90), (30, 90, 220)
# Each file's frames (colour, width, height, the half its alpha JPEG keeps opaque) and alpha flag.
# "opaque" and "flag2" are "flag" with its alpha flag rewritten, the alpha JPEGs still in them.
FLAG_FRAMES = [(RED, 32, 16, "left"), (BLUE, 48, 24, "right")]
OTHER_FRAMES = [((60, 200, 80), 16, 16, None), ((230, 210, 40), 24, 8, None),
                ((240, 240, 240), 40, 16, None)]
FILES = {"flag": (FLAG_FRAMES, 1), "opaque": (FLAG_FRAMES, 0), "flag2": (FLAG_FRAMES, 2),
         "other": (OTHER_FRAMES, 0)}
# name, x, y, steps (one a game frame: (file, frame) loads and shows, (None, frame) shows,
# ("free", None) frees), what the last composed frame shows there (file, frame index). Each
# picture has a 48 x 24 cell of its own.
CASES = [
    ("below", 8, 64, [("flag", -1)], ("flag", 0)),
    ("first", 72, 64, [("flag", 0)], ("flag", 0)),
    ("last", 136, 64, [("flag", 1)], ("flag", 1)),
    ("count", 200, 64, [("flag", 2)], ("flag", 1)),
    ("beyond", 264, 64, [("flag", 7)], ("flag", 1)),
    ("flag0", 8, 104, [("opaque", 0)], ("opaque", 0)),
    ("flag2", 72, 104, [("flag2", 1)], ("flag2", 1)),
    ("alpha_on", 136, 104, [("opaque", 1), ("flag", 1)], ("flag", 1)),
    ("alpha_off", 200, 104, [("flag", 1), ("flag2", 1)], ("flag2", 1)),
    ("shrink", 8, 144, [("opaque", 1), (None, 0)], ("opaque", 0)),
    ("grow", 72, 144, [("opaque", 0), (None, 1)], ("opaque", 1)),
    ("walk", 136, 144, [("other", 0), (None, 2), (None, 1)], ("other", 1)),
    ("reload", 8, 184, [("flag", 1), ("free", None), ("other", 1)], ("other", 1)),
    ("replace", 72, 184, [("flag", 1), ("other", 0)], ("other", 0)),
    ("freed", 136, 184, [("flag", 0), ("free", None), (None, 1)], ("flag", 0)),
]
PY

cat >"$work/source/main.txt" <<'SCRIPT'
global int count = -1
global float value = -1.0
global int after_free = -1
global int reload_count = -1
global int reload_value = -1
label SYSTEM_START
cg(name = "p", file = "", x = 40, y = 24, order = 1)
frame_sequence(name = "p", file = "anim/flag.qfs", frame = 6)
frame_sequence_info(name = "p", count = 1, out = count)
frame_sequence_info(name = "p", value3 = 1, out = value)
cg(name = "q", file = "", x = 200, y = 24, order = 2)
frame_sequence(name = "q", file = "anim/flag.qfs", frame = -3)
frame_sequence_free(name = "q")
frame_sequence_info(name = "q", count = 1, out = after_free)
SCRIPT
python3 - "$work" >>"$work/source/main.txt" <<'PY'
import sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[1])
from cases import CASES
# All made first, at 0, 0 before they move: what that marks to redraw covers the frame's top left.
for order, (name, x, y, _, _) in enumerate(CASES, 10):
    print(f'cg(name = "{name}", file = "", x = {x}, y = {y}, order = {order})')
print("wait(frames = 1)")
# Then one picture at a time, so that what one leaves behind is not redrawn for another.
for name, _, _, steps, _ in CASES:
    for file, frame in steps:
        if file == "free":
            print(f'frame_sequence_free(name = "{name}")')
        elif file:
            print(f'frame_sequence(name = "{name}", file = "anim/{file}.qfs", frame = {frame})')
        else:
            print(f'frame_sequence(name = "{name}", frame = {frame})')
        print("wait(frames = 1)")
PY
cat >>"$work/source/main.txt" <<'SCRIPT'
frame_sequence_info(name = "reload", count = 1, out = reload_count)
frame_sequence_info(name = "reload", value1 = 1, out = reload_value)
label HALT
wait(frames = 1)
jump HALT
SCRIPT
printf 'title = frames\nwidth = 320\nheight = 240\n' >"$work/source/project.cfg"
compile_game "$work/source" "$work/game"

# Flat colours and alpha halves on 8-pixel block edges, which JPEG keeps exact.
python3 - "$work/pictures" "$work" <<'PY'
import subprocess, sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
folder = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from cases import FLAG_FRAMES, OTHER_FRAMES
def jpeg(name, magic, width, height, samples):
    pnm = f"{magic}\n{width} {height}\n255\n".encode() + bytes(samples)
    with open(f"{folder}/{name}", "wb") as out:
        out.write(subprocess.run(["pnmtojpeg", "-quality=95"], input=pnm, check=True,
                                 stdout=subprocess.PIPE).stdout)
for i, (colour, width, height, half) in enumerate(FLAG_FRAMES):
    jpeg(f"{i}.jpg", "P6", width, height, list(colour) * width * height)
    alpha = [255 if (x < width // 2) == (half == "left") else 0
             for y in range(height) for x in range(width)]
    jpeg(f"{i}_alpha.jpg", "P5", width, height, alpha)
for i, (colour, width, height, _) in enumerate(OTHER_FRAMES):
    jpeg(f"other{i}.jpg", "P6", width, height, list(colour) * width * height)
PY
mkdir -p "$work/game/anim"
"$QV_TOOLS/qvframes" "$work/game/anim/flag.qfs" "$work/pictures/0.jpg" --alpha \
  "$work/pictures/0_alpha.jpg" "$work/pictures/1.jpg" --alpha "$work/pictures/1_alpha.jpg" \
  --values 12,34,56 >/dev/null
check "qvframes refuses an alpha picture without its frame" \
  bash -c "! '$QV_TOOLS/qvframes' '$work/x.qfs' --alpha '$work/pictures/0.jpg' 2>/dev/null"
"$QV_TOOLS/qvframes" "$work/game/anim/other.qfs" "$work/pictures/other"{0,1,2}.jpg \
  --values 7,8,9 >/dev/null
# "opaque" and "flag2": "flag" with its alpha flag, the u32 at byte 12, rewritten.
python3 - "$work/game/anim" <<'PY'
import sys
data = bytearray(open(f"{sys.argv[1]}/flag.qfs", "rb").read())
for name, flag in (("opaque", 0), ("flag2", 2)):
    data[12:16] = flag.to_bytes(4, "little")
    open(f"{sys.argv[1]}/{name}.qfs", "wb").write(data)
PY

run_headless "$work/game" --frames 40 --png 40="$work/frame.png"
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
check "the info command counts 2 frames" [ "$(var_values 1000)" = "2" ]
check "header value 3 reaches a floating variable" [ "$(var_values 1001)" = "56" ]
check "a freed sequence answers 0" [ "$(var_values 1002)" = "0" ]
check "a picture freed and loaded again counts the new file's 3 frames" \
  [ "$(var_values 1003)" = "3" ]
check "and answers its header value 1" [ "$(var_values 1004)" = "7" ]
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
check "every picture of the table shows its last frame, and only it, in its cell" \
  python3 - "$work/frame.png" "$QV_REPO/tests/wine" "$work" <<'PY'
import itertools, sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[2])
sys.path.insert(0, sys.argv[3])
from png_rows import read_rgb_rows
from cases import CASES, FILES
width, height, rows = read_rgb_rows(sys.argv[1])
pixel = lambda x, y: tuple(rows[y][3 * x:3 * x + 3])
near = lambda a, b: all(abs(p - q) <= 2 for p, q in zip(a, b))
wrong = []
for name, left, top, _, (file, index) in CASES:
    frames, flag = FILES[file]
    colour, w, h, half = frames[index]
    for y, x in itertools.product(range(24), range(48)):
        shown = x < w and y < h and (flag != 1 or (x < w // 2) == (half == "left"))
        want = colour if shown else (0, 0, 0)
        if not near(pixel(left + x, top + y), want):
            wrong.append(f"{name} at +{x},+{y}: {pixel(left + x, top + y)}, not {want}")
            break
if wrong:
    sys.exit("\n".join(wrong))
PY

# Info into a text variable, from a picture with a sequence and from one whose sequence was freed.
for step in "" "frame_sequence_free(name = \"p\")"; do
  rm -rf "$work/text_source" "$work/text_game"
  mkdir -p "$work/text_source"
  cat >"$work/text_source/main.txt" <<SCRIPT
global string text = "kept"
label SYSTEM_START
cg(name = "p", file = "", x = 0, y = 0, order = 1)
frame_sequence(name = "p", file = "anim/flag.qfs", frame = 0)
$step
frame_sequence_info(name = "p", count = 1, out = text)
label HALT
wait(frames = 1)
jump HALT
SCRIPT
  compile_game "$work/text_source" "$work/text_game"
  cp -r "$work/game/anim" "$work/text_game/"
  run_headless "$work/text_game" --frames 60
  what=${step:+after the free}
  check "info into a text variable ends the game ${what:-with a sequence}" \
    grep -q 'ended by the game' <<<"$OUT"
  check "with error 101140 ${what:-with a sequence}" \
    grep -q $'^error\tnumber=101140\tfatal=1' <<<"$LOG"
  check "and the text is kept ${what:-with a sequence}" [ "$(var_values 1000)" = "kept" ]
done
finish
