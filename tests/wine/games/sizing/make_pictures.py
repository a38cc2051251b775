#!/usr/bin/env python3
"""Draws the sizing game's picture into the folder given: 320 x 240, split at x = 240 and y = 180
into four single-colour parts, so that where a colour lies on screen tells how the picture was
scaled. The colours, as R, G, B, are in QUARTERS (top left, top right, bottom left, bottom right)."""
import struct
import sys

WIDTH, HEIGHT, SPLIT_X, SPLIT_Y = 320, 240, 240, 180
QUARTERS = ((220, 30, 30), (30, 30, 220), (30, 200, 30), (230, 210, 20))


def colour_at(x, y):
    """The picture's colour at its pixel (x, y)."""
    return QUARTERS[(x >= SPLIT_X) + 2 * (y >= SPLIT_Y)]


def main(folder):
    stride = (WIDTH * 3 + 3) & ~3
    rows = b""
    for y in range(HEIGHT - 1, -1, -1):
        row = b"".join(bytes(reversed(colour_at(x, y))) for x in range(WIDTH))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows), 0, 0, 0, 0)
    with open(f"{folder}/quarters.bmp", "wb") as out:
        out.write(header + info + rows)


if __name__ == "__main__":
    main(sys.argv[1])
