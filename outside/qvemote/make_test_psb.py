#!/usr/bin/env python3
"""Writes a motion-data file for our stand-in E-mote library (the format of test_psb.h), for games
that show an E-mote layer: make_test_psb.py OUT.psb --colour 0x204060 --variable a=0.5 --timeline
walk=120 (names in UTF-8; variable and timeline given any number of times)."""
import argparse
import struct


def encode(colour, variables, timelines):
    out = bytearray(b"QVPSB\0\1\0")
    out += struct.pack("<II", colour, len(variables))
    for name, value in variables:
        raw = name.encode("utf-8")
        out += struct.pack("<H", len(raw)) + raw + struct.pack("<f", value)
    out += struct.pack("<I", len(timelines))
    for name, frames in timelines:
        raw = name.encode("utf-8")
        out += struct.pack("<H", len(raw)) + raw + struct.pack("<I", frames)
    return bytes(out)


def pair(kind):
    def parse(text):
        name, _, value = text.partition("=")
        return name, kind(value)
    return parse


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out")
    parser.add_argument("--colour", type=lambda t: int(t, 0), default=0x808080)
    parser.add_argument("--variable", type=pair(float), action="append", default=[])
    parser.add_argument("--timeline", type=pair(int), action="append", default=[])
    args = parser.parse_args()
    with open(args.out, "wb") as f:
        f.write(encode(args.colour, args.variable, args.timeline))


if __name__ == "__main__":
    main()
