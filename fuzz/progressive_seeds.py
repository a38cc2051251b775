#!/usr/bin/env python3
"""Writes progressive JPEG files whose scans cost far more than their bytes, the kind a decoder
must refuse early: each scan is a pass over the whole picture, yet a scan of end-of-band runs
takes a few bytes. They go into the JPEG corpus, and as frames into the frame-sequence corpus.

    progressive_seeds.py OUTPUT_FOLDER
"""
import os
import struct
import sys


def segment(marker, body):
    return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body


class Bits:
    """Entropy-coded bits, with a zero byte stuffed after every 0xFF."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = self.acc << 1 | (value >> i & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = self.count = 0

    def done(self):
        while self.count:
            self.put(1, 1)
        return bytes(self.out)


def header(width, height):
    quant = segment(0xDB, b"\x00" + b"\x01" * 64)
    frame = segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    # One symbol a table, each with the one-bit code 0: a DC difference of 0, and the longest
    # end-of-band run (2^14 blocks plus 14 more bits).
    dc = segment(0xC4, b"\x00" + b"\x01" + b"\x00" * 15 + b"\x00")
    ac = segment(0xC4, b"\x10" + b"\x01" + b"\x00" * 15 + b"\xE0")
    return b"\xFF\xD8" + quant + frame + dc + ac


def scan(ss, se, ah, al, bits):
    return segment(0xDA, bytes([1, 1, 0x00, ss, se, ah << 4 | al])) + bits


def eob_runs(blocks):
    bits = Bits()
    while blocks > 0:
        bits.put(0, 1)
        bits.put(0x3FFF, 14)
        blocks -= 32767
    return bits.done()


def dc_zeros(blocks):
    bits = Bits()
    for _ in range(blocks):
        bits.put(0, 1)
    return bits.done()


def picture(width, height, scans, with_dc, refine):
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    data = header(width, height)
    if with_dc:
        data += scan(0, 0, 0, 0, dc_zeros(blocks))
    for _ in range(scans):
        # A refinement without its first scan, or the same first scan again and again.
        data += scan(1, 63, 1, 0, eob_runs(blocks)) if refine else scan(1, 63, 0, 0, eob_runs(blocks))
    return data + b"\xFF\xD9"


FILES = {
    # The largest picture, no DC scan, only refinements: refused at its first scan.
    "progressive_refinement_only.jpg": (8192, 8192, 3, False, True),
    # A DC scan, then first scans of the same band again and again: refused when its scans have
    # cost the budget the picture and the file allow.
    "progressive_repeated_scans.jpg": (8192, 1024, 300, True, False),
    # The same within the fuzz build's lower picture limit, so that its runs reach the budget.
    "progressive_small_repeated.jpg": (512, 512, 300, True, False),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, shape in FILES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(picture(*shape))


if __name__ == "__main__":
    main()
