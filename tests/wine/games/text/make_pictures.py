#!/usr/bin/env python3
"""Draws the text game's pictures into the folder given: a plain dark background of 320 x 240 and
a message layer of 200 x 100 that is wholly transparent, so any ink on the frame is text."""
import struct
import sys

folder = sys.argv[1]


def bmp(path, width, height, pixel):
    rows = b""
    for y in range(height - 1, -1, -1):
        rows += b"".join(bytes(pixel(x, y)) for x in range(width))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(rows), 0, 0, 0, 0)
    open(f"{folder}/{path}", "wb").write(header + info + rows)


bmp("bg.bmp", 320, 240, lambda x, y: (40, 20, 10, 255))  # B, G, R, A
bmp("msg.bmp", 200, 100, lambda x, y: (0, 0, 0, 0))
