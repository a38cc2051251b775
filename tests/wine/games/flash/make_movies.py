"""Writes the Flash test's movies into a data folder: SWF headers our control stand-in reads (the
frame rate and count, and a first SetBackgroundColor tag), with their variable files.

  intro "フラッシュ.swf"  FWS, 50 frames at 10 a second, red, derezu = 12
  m1 .. m5            CWS (zlib), 24 frames at 12 a second, each with its derezu text
"""
import struct
import sys
import zlib

folder = sys.argv[1]


def body(rate, frames, rgb):
    rect = bytes([0])  # a rectangle of 0-bit fields: one byte
    header = rect + struct.pack("<BBH", 0, rate, frames)
    background = struct.pack("<H", (9 << 6) | 3) + bytes(rgb)
    end = struct.pack("<H", 0)
    return header + background + end


def write(name, signature, payload):
    length = 8 + len(payload)
    data = payload if signature == b"FWS" else zlib.compress(payload)
    with open(f"{folder}/{name}", "wb") as out:
        out.write(signature + bytes([10]) + struct.pack("<I", length) + data)


def write_vars(name, text):
    with open(f"{folder}/{name}.vars", "wb") as out:
        out.write(text.encode("cp932"))


write("フラッシュ.swf", b"FWS", body(10, 50, (255, 0, 0)))
write_vars("フラッシュ.swf", "derezu=12\r\n")
texts = {1: "derezu= 12 \n", 2: "derezu=-7\n", 3: "derezu=abc\n", 4: "derezu=\n", 5: "other=5\n"}
for k, text in texts.items():
    write(f"m{k}.swf", b"CWS", body(12, 24, (0, 0, 255)))
    write_vars(f"m{k}.swf", text)
