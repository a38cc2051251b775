#!/usr/bin/env bash
# Every operation of the picture command on pictures that are on screen shows in the very next
# frame, with nothing else changed: each case sets its pictures up, waits a frame, runs one
# operation, waits a frame, then nudges the background there and back, which recomposes the whole
# window. The frame after the operation must be that recomposed frame, pixel for pixel (an operation
# that forgot to mark what it changed leaves the old pixels until something else redraws them), and
# must differ from the frame before it (the case changed something to be seen).
# shellcheck source=tests/headless/lib.sh source-path=SCRIPTDIR/../..
source "$(dirname "$0")/lib.sh"

# label|arguments of cg_process on the picture "t" (40 x 30 at 20, 20). "s1" (at 80, 20), "s2"
# (the rule picture, at 140, 20) and "s3" (at 200, 20) are on screen too, above it.
cases=(
  'scale_nearest|scale_nearest = 1, width = 60, height = 45'
  'scale_filtered|scale_filtered = 1, width = 30, height = 20'
  'scale_bicubic|scale_bicubic = 1, width = 50, height = 20'
  'scale_smooth|scale_smooth = 1, width = 20, height = 15'
  'scale_lanczos|scale_lanczos = 1, width = 64, height = 48'
  'scale_nearest into s1|s1 = "s1", scale_nearest = 1, width = 60, height = 45'
  'scale_smooth into s1|s1 = "s1", scale_smooth = 1, width = 20, height = 15'
  'rotate|rotate = 1, p1 = 30'
  'rotate keeping the corners|rotate = 2, p1 = 90'
  'rotate into s1|s1 = "s1", rotate = 1, p1 = 45'
  'saturation|saturation = 1, p1 = 0'
  'colour_balance|colour_balance = 1, p1 = 0xFF2040'
  'sepia|sepia = 1'
  'brightness|brightness = 1, p1 = 220'
  'brightness of a rectangle|brightness = 1, p1 = 30, x0 = 5, y0 = 5, x1 = 20, y1 = 12'
  'threshold|threshold = 1, p1 = 100'
  'flip|flip = 1'
  'mirror|mirror = 1'
  'mosaic|mosaic = 1, p1 = 6'
  'blur|blur = 1, p1 = 3'
  'blur_rows|blur_rows = 1, p1 = 3'
  'blur_columns|blur_columns = 1, p1 = 3'
  'shadow|shadow = 1, p1 = 2'
  'shadow_blur|shadow_blur = 1, p1 = 2'
  'blur_running|blur_running = 1, p1 = 3'
  'shuffle|shuffle = 1, p1 = 8'
  'wave_rows|wave_rows = 1, p1 = 6, p2 = 30'
  'wave_columns|wave_columns = 1, p1 = 6, p2 = 30'
  'wave|wave = 1, p1 = 6, p2 = 30'
  'swirl|swirl = 1, p1 = 1800'
  'negative|negative = 1'
  'fill|fill = 1, p1 = 0x30C060'
  'fill_alpha|fill_alpha = 1, p1 = 0x40'
  'fill_argb|fill_argb = 1, p1 = 0x80FF0000, x0 = 4, y0 = 4, x1 = 30, y1 = 20'
  'blur into s1|s1 = "s1", blur = 1, p1 = 2'
  'negative of a rectangle into s1|s1 = "s1", negative = 1, x0 = 10, y0 = 5, x1 = 35, y1 = 25'
  'fill into s1|s1 = "s1", fill = 1, p1 = 0x2040FF, x0 = 0, y0 = 0, x1 = 9, y1 = 9'
  'threshold into s1|s1 = "s1", threshold = 1, p1 = 128'
  'draw_text|font_slot = 1, draw_text = 1, text = "AB", x0 = 2, y0 = 2'
  'draw_text with an edge|font_slot = 1, draw_text = 1, text = "W", x0 = 8, y0 = 4, p1 = 2'
  'draw_text and a blit|font_slot = 1, draw_text = 1, text = "Q", s1 = "s1", blit = 1, x0 = 4'
  'blit|s1 = "s1", blit = 1, x0 = 10, y0 = 8'
  'blit_blend|s1 = "s1", blit_blend = 1, x0 = -6, y0 = 4'
  'mix|s1 = "s1", s2 = "s2", mix = 1, p1 = 128'
  'wipe|s1 = "s1", s2 = "s2", s3 = "s3", wipe = 1, p1 = 128, p2 = 256'
  'diff|s1 = "s1", diff = 1, x0 = 3, y0 = 3'
  'same|s1 = "s1", same = 1'
  'trim|trim = 1, p1 = 15'
  'trim into s1|s1 = "s1", trim = 1, p1 = 15'
  'resize|resize = 1, x0 = 6, x1 = 10, y0 = 4, y1 = 8'
  'resize smaller|resize = 1, x0 = -6, x1 = -10, y0 = -4, y1 = 0'
  'resize into s1|s1 = "s1", resize = 1, x0 = 10, x1 = 0, y0 = 0, y1 = 12'
  'copy|s1 = "s1", copy = 1'
  'copy of a rectangle|s1 = "s1", copy = 1, x0 = 5, y0 = 5, x1 = 24, y1 = 19'
  'move|s1 = "s1", move = 1'
  'swap|s1 = "s1", swap = 1'
  'swap_all|s1 = "s1", swap_all = 1'
  'swap with a bigger picture|s1 = "big", swap = 1'
  'copy onto a hidden picture|s1 = "hidden", copy = 1'
)

mkdir -p "$work/source"
{
  cat <<'SCRIPT'
label SYSTEM_START
text_attr(slot = 1, colour = 0xFFFFFF, size = 16, line_height = 16, antialias = 0)
cg(name = "bg", file = "bg.bmp", order = 1)
SCRIPT
  for entry in "${cases[@]}"; do
    cat <<SCRIPT
cg_delete(name = "t")
cg_delete(name = "s1")
cg_delete(name = "s2")
cg_delete(name = "s3")
cg_delete(name = "big")
cg_delete(name = "hidden")
cg(name = "t", file = "pic.bmp", x = 20, y = 20, order = 2)
cg(name = "s1", file = "other.bmp", x = 80, y = 20, order = 3)
cg(name = "s2", file = "rule.bmp", x = 140, y = 20, order = 4)
cg(name = "s3", file = "other.bmp", x = 200, y = 20, order = 5)
cg(name = "big", file = "big.bmp", x = 0, y = 150, order = 6)
cg(name = "hidden", file = "other.bmp", x = 250, y = 150, order = 7, visible = 0)
wait(frames = 1)
cg_process(name = "t", ${entry#*|})
wait(frames = 1)
cg(name = "bg", x += 1)
cg(name = "bg", x -= 1)
wait(frames = 1)
SCRIPT
  done
  printf '%s\n' 'label IDLE' 'wait(frames = 1)' 'jump IDLE'
} >"$work/source/main.txt"
printf 'title = picture operations\nwidth = 320\nheight = 240\n' >"$work/source/project.cfg"
compile_game "$work/source" "$work/game"

python3 - "$work/game" "$QV_REPO/tests/wine" <<'PY'
import sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[2])
from bmp_file import write_bmp32
folder = sys.argv[1]
bmp = lambda name, width, height, pixel: write_bmp32(f"{folder}/{name}", width, height, pixel)
# B, G, R, A. The background is opaque and varied; "pic" has a clear border two pixels wide (trim
# finds its inside) and half-transparent stripes; the rule is a ramp of blue levels.
bmp("bg.bmp", 320, 240, lambda x, y: ((x * 5) % 256, (y * 3) % 256, (x ^ y) % 256, 255))
def pic(x, y):
    if x < 2 or y < 2 or x > 37 or y > 27:
        return (0, 0, 0, 0)
    return ((x * 37) % 256, (y * 53) % 256, (x * y * 7) % 256, 128 if (x // 4) % 3 == 0 else 255)
bmp("pic.bmp", 40, 30, pic)
bmp("other.bmp", 40, 30, lambda x, y: (200 - 4 * y, 40 + 5 * x, 90 + (x + y) % 60, 255))
bmp("rule.bmp", 40, 30, lambda x, y: ((x * 6 + y) % 256, 0, 0, 255))
bmp("big.bmp", 90, 70, lambda x, y: (30, 30 + x, 200 - y, 255))
PY

# Each case takes three frames: set up, operate, redraw.
frames=$((3 * ${#cases[@]}))
pngs=()
for ((frame = 1; frame <= frames; frame++)); do pngs+=(--png "$frame=$work/f$frame.png"); done
run_headless "$work/game" --frames "$frames" "${pngs[@]}"
check "the run ends at the frame limit" [ "$RC" -eq 0 ]
check "no error" log_lacks $'error\t'
labels=$(printf '%s\n' "${cases[@]}" | cut -d'|' -f1)
check "each operation shows in the frame after it, and changes what is shown" \
  python3 - "$work" "$QV_REPO/tests/wine" "$labels" <<'PY'
import sys
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[2])
from png_rows import read_rgb_rows
work, labels = sys.argv[1], sys.argv[3].split("\n")
frame = lambda n: read_rgb_rows(f"{work}/f{n}.png")[2]
wrong = []
for i, label in enumerate(labels):
    before, after, redrawn = (frame(1 + 3 * i + k) for k in range(3))
    if after == before:
        wrong.append(f"{label}: the frame after it is the frame before it")
    elif after != redrawn:
        rows = [y for y in range(len(after)) if after[y] != redrawn[y]]
        wrong.append(f"{label}: {len(rows)} rows differ from the recomposed frame, "
                     f"rows {rows[0]}..{rows[-1]}")
print("\n".join(wrong) or f"{len(labels)} operations shown at once")
sys.exit(1 if wrong else 0)
PY
finish
