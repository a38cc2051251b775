"""Writes a 32-bit bitmap file from a function of (x, y) giving (B, G, R, A), rows stored bottom
up as bitmaps keep them."""
import struct


def write_bmp32(path, width, height, pixel):
    rows = b"".join(bytes(c for x in range(width) for c in pixel(x, y))
                    for y in range(height - 1, -1, -1))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(rows), 0, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + rows)
