#!/usr/bin/env python3
"""Checks screenshots of the sizing game's window, one request a line on standard input:
"SCREEN X Y W H", the PNG file and the client area's origin on the screen and size. Answers a line:
"ok" when the client shows the picture fitted inside at its shape and centred, each part's colour
where the scaled picture has it and black bars beside it; otherwise what differs. One process
serves a whole test, since starting Python is slow on a busy machine. The argument is the folder
of png_rows.py."""
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, sys.argv[1])
from make_pictures import HEIGHT, WIDTH, colour_at  # noqa: E402
from png_rows import read_rgb_rows  # noqa: E402

BLACK = (0, 0, 0)
TOLERANCE = 4  # the scalers may round a level or two
# Fractions of the picture on both sides of its splits (at 0.75), away from the scalers' blur.
FRACTIONS = (0.05, 0.4, 0.7, 0.8, 0.95)


def differences(screen, x0, y0, cw, ch):
    _, _, rows = read_rgb_rows(screen)
    # The picture's size at its shape inside the client, and where it starts.
    if cw * HEIGHT > ch * WIDTH:
        pw, ph = ch * WIDTH // HEIGHT, ch
    else:
        pw, ph = cw, cw * HEIGHT // WIDTH
    px, py = x0 + (cw - pw) // 2, y0 + (ch - ph) // 2
    expected = [(px + int(pw * fx), py + int(ph * fy), colour_at(int(WIDTH * fx), int(HEIGHT * fy)))
                for fx in FRACTIONS for fy in FRACTIONS]
    if py - y0 >= 4:
        expected += [(x0 + cw // 2, y0 + (py - y0) // 2, BLACK),
                     (x0 + cw // 2, y0 + ch - 1 - (py - y0) // 2, BLACK)]
    if px - x0 >= 4:
        expected += [(x0 + (px - x0) // 2, y0 + ch // 2, BLACK),
                     (x0 + cw - 1 - (px - x0) // 2, y0 + ch // 2, BLACK)]
    wrong = []
    for x, y, colour in expected:
        seen = tuple(rows[y][3 * x:3 * x + 3])
        if any(abs(a - b) > TOLERANCE for a, b in zip(seen, colour)):
            wrong.append(f"{x},{y}: {seen} not {colour}")
    return wrong


for request in sys.stdin:
    screen, *numbers = request.split()
    try:
        wrong = differences(screen, *map(int, numbers))
    except (OSError, ValueError, IndexError) as error:
        wrong = [f"no screenshot ({error})"]
    print("ok" if not wrong else "; ".join(wrong[:4]), flush=True)
