#!/usr/bin/env python3
"""Checks the text game: the pens it saved against the pages laid out here from the widths the
engine measured, and its frames: ink (any pixel unlike the background) only inside the boxes of
the characters laid out, and in every one of them.

Arguments: the png_rows folder, then "name=value" pairs of the saved variables (wide, narrow,
pen1_x, pen1_y, pen2_x, pen2_y), then the frame of page 1 and the frame of page 2 ("-" for a page
not photographed). A picture larger than the game's 320 x 240 is a screenshot: the frame is found
in it where the background starts."""
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])
from png_rows import read_rgb_rows  # noqa: E402

values = dict(arg.split("=") for arg in sys.argv[2:-2])
v = {name: int(value) for name, value in values.items()}
page1_png, page2_png = sys.argv[-2:]

LAYER_X, LAYER_Y, WIDTH, HEIGHT = 40, 60, 200, 100
SIZE = LINE = 20
BACKGROUND = bytes((10, 20, 40))


def layout(widths):
    """Plain characters only: each takes the last cell of a line but never hangs into it, and a
    line that the next one (or, for the last character, nothing) would not fit ends the page."""
    x = y = 0
    boxes = []
    for i, w in enumerate(widths):
        next_line = LINE if i + 1 < len(widths) else 0
        if y + next_line + 2 >= HEIGHT:
            break
        if x + 2 * SIZE + 2 >= WIDTH:
            x, y = 0, y + LINE
            if y + next_line + 2 >= HEIGHT:
                break
        boxes.append((x, y))
        x += w
    return x, y, boxes


failures = []
pages = [layout([v["wide"]] * 21), layout([v["wide"]] * 4 + [v["narrow"]])]
for n, ((x, y, boxes), png) in enumerate(zip(pages, (page1_png, page2_png)), 1):
    if (v[f"pen{n}_x"], v[f"pen{n}_y"]) != (x, y):
        failures.append(f"page {n}: pen {v[f'pen{n}_x']},{v[f'pen{n}_y']}, laid out {x},{y}")
    if png == "-":
        continue
    width, height, rows = read_rgb_rows(png)
    top = next((y for y in range(height) if BACKGROUND in rows[y]), 0)
    left = next((x for x in range(width) if rows[top][x * 3:x * 3 + 3] == BACKGROUND), 0)
    if top + 240 > height or left + 320 > width:
        failures.append(f"page {n}: no frame of 320 x 240 in the picture")
        continue
    inked = set()
    for py in range(240):
        for px in range(320):
            if rows[top + py][(left + px) * 3:(left + px) * 3 + 3] != BACKGROUND:
                inked.add((px, py))
    inside = set()
    for bx, by in boxes:
        box = {(LAYER_X + bx + c, LAYER_Y + by + r) for c in range(SIZE) for r in range(LINE)}
        if not box & inked:
            failures.append(f"page {n}: no ink in the box at {bx},{by}")
        inside |= box
    stray = inked - inside
    if stray:
        failures.append(f"page {n}: {len(stray)} pixels of ink outside the boxes, e.g. {min(stray)}")
    print(f"page {n}: {len(boxes)} characters, pen {x},{y}, {len(inked)} pixels of ink")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
