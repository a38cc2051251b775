#!/usr/bin/env python3
"""Draws the picture-operation game's pictures into the folder given, and the frame they must
compose to (expected.rgb, 320 x 240, 8-bit RGB rows), each operation computed here from its plain
rule: nearest doubling, a box blur of radius 1 whose windows stop at the picture's edges, a 30
degree turn in 16.16 fixed point about the centre, the wipe at progress 128 with a hard edge
(rule levels below 128 show the second picture), and the exchange that swaps where two names
show their pictures."""
import math
import struct
import sys

folder = sys.argv[1]


def bmp(path, width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in range(height - 1, -1, -1):
        row = b"".join(bytes(pixel(x, y)) for x in range(width))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
    open(f"{folder}/{path}", "wb").write(header + info + rows)


# Pixels are (B, G, R).
pictures = {
    "bg": (320, 240, lambda x, y: ((x * 13) % 256, (y * 7) % 256, (x + 3 * y) % 256)),
    "small": (20, 15, lambda x, y: (x * 12, y * 16, 200)),
    "plain": (30, 20, lambda x, y: ((x * 37 + y * 11) % 256, (x * x + y * 5) % 256, (y * 13) % 256)),
    "star": (40, 40, lambda x, y: (x * 6, y * 6, 128 if (x // 5 + y // 5) % 2 else 250)),
    "day": (60, 40, lambda x, y: (200, 150, 50 + (y % 8) * 10)),
    "night": (60, 40, lambda x, y: (60, 20, 20 + x)),
    "rule": (60, 40, lambda x, y: ((x * 4 + y) % 256,) * 3),
    "left": (30, 30, lambda x, y: (10, 10, 240)),
    "right": (30, 30, lambda x, y: (240, 10, 10)),
}
for name, (width, height, pixel) in pictures.items():
    bmp(f"{name}.bmp", width, height, pixel)

frame = [[list(pictures["bg"][2](x, y)) for x in range(320)] for y in range(240)]


def put(left, top, width, height, pixel):
    for y in range(height):
        for x in range(width):
            value = pixel(x, y)
            if value is not None:
                frame[top + y][left + x] = list(value)


small = pictures["small"][2]
put(10, 10, 40, 30, lambda x, y: small(x // 2, y // 2))

pw, ph, plain = pictures["plain"]


def box(values):
    """Each value averaged with its neighbours inside the run, truncated."""
    out = []
    for i in range(len(values)):
        window = values[max(0, i - 1):i + 2]
        out.append(sum(window) // len(window))
    return out


rows = [[box([plain(x, y)[c] for x in range(pw)]) for c in range(3)] for y in range(ph)]
soft = [[[0] * 3 for _ in range(pw)] for _ in range(ph)]
for x in range(pw):
    for c in range(3):
        column = box([rows[y][c][x] for y in range(ph)])
        for y in range(ph):
            soft[y][x][c] = column[y]
put(60, 10, pw, ph, lambda x, y: soft[y][x])

sw, sh, star = pictures["star"]
theta = 30 * 3.1415926535 / 180
cos16, sin16 = int(65536 * math.cos(theta)), int(65536 * math.sin(theta))
cx, cy = sw // 2, sh // 2


def turned(x, y):
    sx = (65536 * cx + cos16 * (x - cx) - sin16 * (y - cy)) >> 16
    sy = (65536 * cy + sin16 * (x - cx) + cos16 * (y - cy)) >> 16
    return star(sx, sy) if 0 <= sx < sw and 0 <= sy < sh else None  # outside: transparent


put(110, 10, sw, sh, turned)

day, night, rule = pictures["day"][2], pictures["night"][2], pictures["rule"][2]
put(160, 10, 60, 40, lambda x, y: night(x, y) if rule(x, y)[0] < 128 else day(x, y))

# After the exchange the name "left" (drawn first, at 10) shows the right picture and the name
# "right" (drawn above it, at 60) the left one.
put(10, 100, 30, 30, pictures["right"][2])
put(60, 100, 30, 30, pictures["left"][2])

with open(f"{folder}/expected.rgb", "wb") as out:
    for row in frame:
        for b, g, r in row:
            out.write(bytes((r, g, b)))
