#!/usr/bin/env python3
"""Draws the demo game's pictures as PNG files into the folder given (nothing binary is kept in the
tree): a sky-to-sea background and the same view at sunset, the rule picture the sky wipes through,
three soft balls with alpha, a star (kept as a GIF, as netpbm's pamtogif writes it from the PNG), a
translucent message window and the clear layer its text is typed into. Given the frame-sequence
writer (qvframes) as well, it draws the twelve frames of a gull's wingbeat too, as JPEG pictures
(netpbm's pnmtojpeg) with greyscale JPEG alpha, and writes them into gull.qfs."""
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); writes an 8-bit RGBA PNG."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        out.write(chunk(b"IEND", b""))


def background(x, y):
    if y < 300:  # sky, lighter towards the horizon
        t = y / 300
        return (int(40 + 120 * t), int(80 + 120 * t), int(160 + 80 * t), 255)
    t = (y - 300) / 180  # sea with a few waves
    wave = 12 if (x // 16 + y // 6) % 7 == 0 else 0
    return (int(20 + 20 * t) + wave, int(70 + 40 * t) + wave, int(130 + 50 * t) + wave, 255)


def sunset(x, y):
    if y < 300:  # orange at the horizon, violet above
        t = y / 300
        return (int(90 + 160 * t), int(40 + 90 * t), int(110 - 60 * t), 255)
    t = (y - 300) / 180  # a darker sea with the sun's glitter
    wave = 30 if (x // 16 + y // 6) % 7 == 0 and abs(x - 320) < 60 + y // 3 else 0
    return (int(60 + 20 * t) + wave, int(40 + 20 * t) + wave // 2, int(70 + 20 * t), 255)


def rule(x, y):
    """The order in which the sky turns: from the horizon's middle outwards, a little ragged."""
    d = math.hypot((x - 320) / 640, (y - 300) / 300)
    level = min(255, int(d * 200) + (x * 7 + y * 13) % 24)
    return (level, level, level, 255)


def star(x, y):
    dx, dy = x - 23.5, y - 23.5
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    # Five points: the outline's radius swings between 9 and 22 pixels.
    edge = 15.5 + 6.5 * math.cos(5 * (angle + math.pi / 2))
    alpha = max(0.0, min(1.0, edge - r))
    return (255, int(220 - 60 * r / 23), 60, int(255 * alpha))


def ball(colour):
    def pixel(x, y):
        dx, dy = x - 31.5, y - 31.5
        d = math.hypot(dx, dy)
        alpha = max(0.0, min(1.0, 30.0 - d))  # a one-pixel soft edge
        shine = max(0.0, 1.0 - math.hypot(dx + 10, dy + 10) / 30)
        r, g, b = (min(255, int(c * (0.6 + 0.4 * shine) + 90 * shine)) for c in colour)
        return (r, g, b, int(255 * alpha))
    return pixel


def window(x, y):
    border = x < 3 or y < 3 or x >= 597 or y >= 117
    return (230, 230, 255, 230) if border else (10, 10, 40, 160)


GULL_SIZE = (96, 40)
GULL_FRAMES = 12


def gull(frame):
    """pixel(x, y) -> (r, g, b, a) of the gull in frame 0..11 of its wingbeat."""
    lift = 14 * math.cos(2 * math.pi * frame / GULL_FRAMES)  # wing tips above the body

    def pixel(x, y):
        dx, dy = abs(x - 47.5) / 44, y - 22.0
        # Each wing bends up from the body, then towards its tip, and thins out.
        wing = -lift * dx - 3.5 * math.sin(math.pi * dx) * (1 if lift > 0 else 0.4)
        thickness = 5 * (1 - dx) + 1
        cover = thickness / 2 - abs(dy - wing) if dx <= 1 else -1
        body = 1 - math.hypot((x - 47.5) / 11, (y - 23.0) / 4.5)
        alpha = max(0.0, min(1.0, max(cover, body * 4)))
        grey = 245 - int(120 * max(0.0, dx - 0.75) * 4 * (body <= 0))  # dark wing tips
        return (grey, grey, min(255, grey + 8), int(255 * alpha))
    return pixel


def write_gull(folder, qvframes):
    """The wingbeat as JPEG frames with greyscale JPEG alpha, written into gull.qfs by qvframes."""
    width, height = GULL_SIZE
    with tempfile.TemporaryDirectory() as work:
        arguments = []
        for frame in range(GULL_FRAMES):
            pixels = [gull(frame)(x, y) for y in range(height) for x in range(width)]
            header = f"{width} {height}\n255\n".encode()
            colour = b"P6\n" + header + bytes(c for p in pixels for c in p[:3])
            alpha = b"P5\n" + header + bytes(p[3] for p in pixels)
            for kind, pnm in (("colour", colour), ("alpha", alpha)):
                with open(f"{work}/{frame}_{kind}.jpg", "wb") as out:
                    out.write(subprocess.run(["pnmtojpeg", "-quality=92"], input=pnm, check=True,
                                             stdout=subprocess.PIPE).stdout)
            arguments += [f"{work}/{frame}_colour.jpg", "--alpha", f"{work}/{frame}_alpha.jpg"]
        subprocess.run([qvframes, f"{folder}/gull.qfs"] + arguments, check=True,
                       stdout=subprocess.DEVNULL)


def main():
    folder = sys.argv[1]
    write_png(f"{folder}/bg.png", 640, 480, background)
    write_png(f"{folder}/sunset.png", 640, 480, sunset)
    write_png(f"{folder}/rule.png", 640, 480, rule)
    write_png(f"{folder}/star.png", 48, 48, star)
    # The star as a GIF: one colour table, pixels under half alpha transparent.
    with open(f"{folder}/star.gif", "wb") as gif:
        pam = subprocess.run(["pngtopam", "-alphapam", f"{folder}/star.png"], check=True,
                             stdout=subprocess.PIPE).stdout
        gif.write(subprocess.run(["pamtogif"], input=pam, check=True, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout)
    os.remove(f"{folder}/star.png")
    for name, colour in (("red", (230, 60, 60)), ("green", (60, 200, 90)), ("gold", (240, 200, 60))):
        write_png(f"{folder}/ball_{name}.png", 64, 64, ball(colour))
    write_png(f"{folder}/window.png", 600, 120, window)
    write_png(f"{folder}/text.png", 560, 90, lambda x, y: (0, 0, 0, 0))  # the text is typed here
    write_png(f"{folder}/gpu.png", 640, 480, lambda x, y: (0, 0, 0, 0))  # Direct3D's frame
    if len(sys.argv) > 2:
        write_gull(folder, sys.argv[2])


if __name__ == "__main__":
    main()
