#!/usr/bin/env bash
# Layers drawn by Direct3D in a game: with the E-mote libraries beside the program, a background
# and a half-opaque sprite uploaded as textures are drawn on the GPU into a transparent picture of
# the window's size, once at once (the picture set command's render argument) and once by the
# frame after the sprite moved; the pixels the game reads from that picture are those of the
# processor's blend of the same layers (within 2 of 255). Then the picture command pastes a
# picture into an uploaded one's textures, which the next drawing shows, and captures that one
# drawn alone into a picture of the client's size, whose pixels the game reads. Without the
# libraries the same game draws on the processor alone and the drawn picture stays as it was
# loaded.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

game_folder() {
  local dir
  dir=$(new_data_folder)
  mkdir -p "$dir/system/DEDid" "$dir/script"
  cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
  printf 'title = gpu layers\nwidth = 320\nheight = 240\n' >"$dir/script/project.cfg"
  head -c 128 /dev/zero >"$dir/qvcfg.dat"
  python3 - "$dir" <<'PY'
import struct, sys, zlib
folder = sys.argv[1]

def bmp(path, width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes(reversed(pixel(x, y))) for x in range(width))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
    open(path, "wb").write(header + info + rows)

def clear_png(path, width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(width * 4) for _ in range(height))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    open(path, "wb").write(png + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

# Smooth pictures: the GPU's texture offsets bleed a little of each neighbour in.
bmp(f"{folder}/bg.bmp", 320, 240, lambda x, y: (x * 255 // 319, y * 255 // 239, 128))
bmp(f"{folder}/sprite.bmp", 64, 64, lambda x, y: (200, 50 + x, 30 + y))
bmp(f"{folder}/board.bmp", 64, 64, lambda x, y: (255, 0, 0))
bmp(f"{folder}/small.bmp", 32, 32, lambda x, y: (20, 100 + 4 * x, 60 + 4 * y))
clear_png(f"{folder}/clear.png", 320, 240)
clear_png(f"{folder}/little.png", 16, 16)
PY
  cat >"$dir/script/main.txt" <<'SCRIPT'
global int gpu = -1
global int px[10] = -2
label SYSTEM_START
gpu = sys[113]
cg(name = "frame", file = "clear.png", order = 30, read_back = 1)
cg(name = "bg", file = "bg.bmp", order = 1, texture = 1)
cg(name = "sprite", file = "sprite.bmp", order = 2, x = 100, y = 60, opacity = 128, texture = 1)
cg(name = "frame", render = 1)
cg_info(name = "frame", pixel_colour = 1, px = 120, py = 80, out = px[0])
cg_info(name = "frame", pixel_colour = 1, px = 10, py = 200, out = px[1])
cg_info(name = "frame", pixel_colour = 1, px = 163, py = 123, out = px[2])
cg(name = "sprite", x = 200, y = 150)
wait(frames = 2)
cg_info(name = "frame", pixel_colour = 1, px = 220, py = 170, out = px[3])
cg_info(name = "frame", pixel_colour = 1, px = 120, py = 80, out = px[4])
// The source of the paste lies under the opaque background.
cg(name = "board", file = "board.bmp", order = 3, x = 240, y = 20, texture = 1)
cg(name = "small", file = "small.bmp", order = 0)
cg_process(name = "small", s1 = "board", paste_d3d = 1)
cg(name = "frame", render = 1)
cg_info(name = "frame", pixel_colour = 1, px = 250, py = 30, out = px[5])
cg_info(name = "frame", pixel_colour = 1, px = 290, py = 70, out = px[6])
cg(name = "capture", file = "little.png", order = 0)
cg_process(name = "board", s1 = "capture", capture_d3d = 1)
cg_info(name = "capture", pixel_colour = 1, px = 250, py = 30, out = px[7])
cg_info(name = "capture", pixel_colour = 1, px = 10, py = 10, out = px[8])
cg_info(name = "capture", width = 1, out = px[9])
end_program(restart = 0)
SCRIPT
  echo "$dir"
}

# The colour the processor gives at (X, Y) with the sprite's top left at (SX, SY), within 2 of
# each byte of the colour the game read (decimal RRGGBB).
blend_matches() {  # GOT X Y SX SY
  python3 - "$@" <<'PY'
import sys
got, x, y, sx, sy = map(int, sys.argv[1:])
bg = (x * 255 // 319, y * 255 // 239, 128)
want = bg
if sx <= x < sx + 64 and sy <= y < sy + 64:
    sprite = (200, 50 + x - sx, 30 + y - sy)
    want = tuple(b + (s - b) * 128 // 256 for s, b in zip(sprite, bg))
have = ((got >> 16) & 255, (got >> 8) & 255, got & 255)
print(f"({x},{y}): {have} beside {want}")
sys.exit(0 if got >= 0 and all(abs(h - w) <= 2 for h, w in zip(have, want)) else 1)
PY
}
px() { cut -d'|' -f"$(($1 + 1))" <<<"$(var_values 1001)"; }

dir=$(game_folder)
cp "$QV_OUTSIDE/QVEmote.dll" "$QV_OUTSIDE/emotedriver.dll" "$dir/"
run_engine "$dir"
check "the game runs to its end without a box" [ "$RC" -eq 0 ]
check "and without any box" log_lacks 'msgbox'
check "layers are drawn by Direct3D (variable 113 is 1)" [ "$(var_values 1000)" = 1 ]
check "the render argument draws at once: the sprite over the background" \
  blend_matches "$(px 0)" 120 80 100 60
check "the background alone" blend_matches "$(px 1)" 10 200 100 60
check "the sprite's last pixel" blend_matches "$(px 2)" 163 123 100 60
check "the frame draws the moved sprite" blend_matches "$(px 3)" 220 170 200 150
check "and no longer where it was" blend_matches "$(px 4)" 120 80 200 150
small_at() {  # GOT X Y: the small picture's pixel (X, Y), within 2 of each byte
  python3 -c '
import sys
got, x, y = map(int, sys.argv[1:])
want = (20, 100 + 4 * x, 60 + 4 * y)
have = ((got >> 16) & 255, (got >> 8) & 255, got & 255)
print(f"{have} beside {want}")
sys.exit(0 if got >= 0 and all(abs(h - w) <= 2 for h, w in zip(have, want)) else 1)' "$@"
}
check "the pasted picture is drawn in the board's place" small_at "$(px 5)" 10 10
check "beyond the pasted picture the board is transparent" blend_matches "$(px 6)" 290 70 200 150
check "the capture holds the board as drawn" small_at "$(px 7)" 10 10
check "and nothing else ($(px 8))" [ "$(px 8)" = 0 ]
check "the capture takes the client's width ($(px 9))" [ "$(px 9)" = 320 ]

dir=$(game_folder)
run_engine "$dir"
check "without E-mote the game draws on the processor (variable 113 is 0)" \
  [ "$(var_values 1000)" = 0 ]
check "and the picture is left as it was loaded" [ "$(px 0)" = $((0x808080)) ]
finish
