#!/usr/bin/env python3
"""Draws the mute button's two faces (bitmaps 171 and 172) as PNG files beside this folder.

Each is a 24 x 16 key with a raised edge and a small letter m in the middle: grey while the
input plays, yellow while it is muted. Plain and offline, same bytes on every run:
python3 draw_mixer_bitmaps.py
"""

import os

from draw_bitmaps import RES, write_png

# The letter m, 7 x 5, one string per row.
LETTER_M = [
    "##.##..",
    "#.#..#.",
    "#..#..#",
    "#..#..#",
    "#..#..#",
]


def key(face, light, dark, ink):
    w, h = 24, 16
    rows = [[face] * w for _ in range(h)]
    for x in range(w):
        rows[0][x] = light
        rows[h - 1][x] = (0, 0, 0)
        rows[h - 2][x] = dark
    for y in range(h):
        rows[y][0] = light
        rows[y][w - 1] = (0, 0, 0)
        if 0 < y < h - 1:
            rows[y][w - 2] = dark
    rows[h - 1][0] = (0, 0, 0)
    left, top = (w - 7) // 2, (h - 5) // 2
    for dy, line in enumerate(LETTER_M):
        for dx, cell in enumerate(line):
            if cell == "#":
                rows[top + dy][left + dx] = ink
    return w, h, rows


def main():
    grey = key((192, 192, 192), (255, 255, 255), (128, 128, 128), (0, 0, 0))
    yellow = key((255, 255, 0), (255, 255, 160), (160, 160, 0), (0, 0, 0))
    write_png(os.path.join(RES, "MuteOff.png"), *grey)
    write_png(os.path.join(RES, "MuteOn.png"), *yellow)


if __name__ == "__main__":
    main()
