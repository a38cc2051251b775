#!/usr/bin/env python3
"""Draws the picture game's pictures into the folder given, and the frame they must compose to
(expected.rgb, 320 x 240, 8-bit RGB rows): the background everywhere; the shade (grey 90) at
opacity 64 over its rectangle; the sprite, moved five times by 10, where its alpha is 255 (a disc),
not where it is 0. Those alphas and that opacity compose the same way in every instruction set."""
import struct
import sys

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
