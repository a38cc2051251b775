"""The rows of an 8-bit RGB PNG file written without row filters, as the screenshot tool and the
headless engine write them: (width, height, rows), each row width x 3 bytes R, G, B."""
import struct
import zlib


def read_rgb_rows(path):
    data = open(path, "rb").read()
    width, height = struct.unpack(">II", data[16:24])
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


if __name__ == "__main__":
    # png_rows.py FILE X Y [X Y ...]: the colours of those pixels as RRGGBB on one line, or "none"
    # when the file cannot be read.
    import sys
    try:
        _, _, rows = read_rgb_rows(sys.argv[1])
    except OSError:
        print("none")
        sys.exit(0)
    points = [int(n) for n in sys.argv[2:]]
    print(" ".join(rows[y][3 * x:3 * x + 3].hex() for x, y in zip(points[0::2], points[1::2])))
