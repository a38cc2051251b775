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
cat >"$dir/script/main.txt" <<'SCRIPT'
label SYSTEM_START
cg(name = "bg", number = 1, file = "bg.bmp")
cg(name = "shade", number = 2, file = "shade.bmp", x = 200, y = 150, opacity = 64)
cg(name = "sprite", number = 3, file = "sprite.bmp", x = 100, y = 60)
loop 5
  wait(frames = 1)
  cg(name = "sprite", number = 3, x += 10)
end loop
label IDLE
wait(frames = 1)
jump IDLE
SCRIPT

# The pictures, and the frame they must compose to: the background everywhere; the shade (grey
# 90) at opacity 64 over its rectangle; the sprite where its alpha is 255 (a disc), not where it
# is 0. Those alphas and that opacity compose the same way in every instruction set.
python3 - "$dir" <<'PY'
import struct, sys
folder = sys.argv[1]

def bmp(path, width, height, pixel, bits):
    step = bits // 8
    stride = (width * step + 3) & ~3
    rows = b""
    for y in range(height - 1, -1, -1):
        row = b"".join(bytes(pixel(x, y)[:step]) for x in range(width))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 0, 0, 0, 0)
    open(f"{folder}/{path}", "wb").write(header + info + rows)

bg = lambda x, y: ((x * 13) % 256, (y * 7) % 256, (x + 3 * y) % 256, 255)   # B, G, R, A
shade = lambda x, y: (90, 90, 90, 255)
def sprite(x, y):
    inside = (x - 20) ** 2 + (y - 15) ** 2 <= 14 ** 2
    return (250, 40, 10, 255) if inside else (0, 255, 0, 0)
bmp("bg.bmp", 320, 240, bg, 24)
bmp("shade.bmp", 80, 60, shade, 24)
bmp("sprite.bmp", 40, 30, sprite, 32)

frame = [[list(bg(x, y)[:3]) for x in range(320)] for y in range(240)]
for y in range(150, 210):
    for x in range(200, 280):
        frame[y][x] = [d + (((90 - d) * 64) >> 8) for d in frame[y][x]]
for y in range(30):
    for x in range(40):
        if sprite(x, y)[3] == 255:
            frame[60 + y][150 + x] = list(sprite(x, y)[:3])
with open(f"{folder}/expected.rgb", "wb") as out:
    for row in frame:
        for b, g, r in row:
            out.write(bytes((r, g, b)))
PY

for engine_thread in 0 1; do
  printf 'title = picture test\nwidth = 320\nheight = 240\nengine_thread = %s\n' "$engine_thread" \
    >"$dir/script/project.cfg"
  rm -f "$dir/screen.png"
  start_game "$dir" '"picture test"'
  sleep 2
  qv_screenshot "$dir/screen.png" || true
  close_game

  # Where the expected frame lies in the screenshot, and how many of its rows differ there.
  result=$(python3 - "$dir/screen.png" "$dir/expected.rgb" <<'PY'
import struct, sys, zlib
try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    print("no screenshot")
    sys.exit(0)
width, height = struct.unpack(">II", data[16:24])
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
raw = zlib.decompress(idat)
stride = width * 3 + 1
screen = [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]  # rows written unfiltered
expected = open(sys.argv[2], "rb").read()
ew, eh = 320, 240
first = expected[:ew * 3]
for y in range(height - eh + 1):
    x = screen[y].find(first)
    while x >= 0 and x % 3:
        x = screen[y].find(first, x + 1)
    if x < 0:
        continue
    diff = sum(screen[y + r][x:x + ew * 3] != expected[r * ew * 3:(r + 1) * ew * 3] for r in range(eh))
    print(f"found at {x // 3},{y}: {diff} rows differ")
    sys.exit(0)
print("not found")
PY
  )
  echo "engine thread $engine_thread, screenshot: $result"

  check "engine thread $engine_thread: the game runs without an error" log_lacks $'error\t'
  check "engine thread $engine_thread: the composed frame is on screen, pixel for pixel" \
    grep -q ': 0 rows differ' <<<"$result"
  check "engine thread $engine_thread: closing the window ends the run cleanly" [ "$RC" -eq 0 ]
done
finish
