#!/usr/bin/env python3
"""Draws Ondine's fader bitmaps and hand cursor as PNG files beside this folder.

Plain and offline: the images are drawn pixel by pixel here and written with zlib, so running it
again gives the same bytes. Run it from anywhere: python3 draw_bitmaps.py
"""

import os
import struct
import zlib

RES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def write_png(path, width, height, pixels, alpha=False):
    """pixels: rows of (r, g, b) or (r, g, b, a) tuples, top row first."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for px in row:
            raw.extend(px[:4] if alpha else px[:3])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 6 if alpha else 2
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def fader_track():
    """Bitmap 143, 21 x 210: a grey strip with a dark slot down the middle for the knob to ride in."""
    w, h = 21, 210
    face = (192, 192, 192)
    rows = [[face] * w for _ in range(h)]
    for y in range(4, h - 4):
        rows[y][9] = (64, 64, 64)
        rows[y][10] = (16, 16, 16)
        rows[y][11] = (255, 255, 255)
    # Scale ticks every 20 rows on both sides of the slot.
    for y in range(14, h - 13, 20):
        for x in (2, 3, 4, 16, 17, 18):
            rows[y][x] = (96, 96, 96)
    return w, h, rows


def fader_knob():
    """Bitmap 142, 13 x 29: a light fader cap with grip lines and a black centre line."""
    w, h = 13, 29
    rows = [[(224, 224, 224)] * w for _ in range(h)]
    for x in range(w):
        rows[0][x] = (255, 255, 255)
        rows[h - 1][x] = (64, 64, 64)
    for y in range(h):
        rows[y][0] = (255, 255, 255)
        rows[y][w - 1] = (64, 64, 64)
    rows[h - 1][0] = (64, 64, 64)
    for y in (4, 7, 10, 18, 21, 24):
        for x in range(2, w - 2):
            rows[y][x] = (160, 160, 160)
            rows[y + 1][x] = (255, 255, 255)
    for x in range(1, w - 1):
        rows[14][x] = (0, 0, 0)
    return w, h, rows


def hand_cursor():
    """Cursor 141, 32 x 32 with transparency: a pointing hand, fingertip at (6, 0)."""
    w, h = 32, 32
    clear = (0, 0, 0, 0)
    rows = [[clear] * w for _ in range(h)]
    white = (255, 255, 255, 255)
    black = (0, 0, 0, 255)

    def box(x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                rows[y][x] = black if edge else white

    box(5, 0, 8, 12)    # index finger
    box(8, 6, 11, 13)   # middle finger
    box(11, 7, 14, 14)  # ring finger
    box(14, 8, 17, 15)  # little finger
    box(1, 10, 5, 16)   # thumb
    box(3, 13, 17, 22)  # palm
    for y in range(13, 22):
        for x in range(4, 17):
            rows[y][x] = white
    return w, h, rows


def main():
    for name, draw, alpha in (("FaderTrack.png", fader_track, False),
                              ("FaderKnob.png", fader_knob, False),
                              ("HandCursor.png", hand_cursor, True)):
        w, h, rows = draw()
        write_png(os.path.join(RES, name), w, h, rows, alpha)


if __name__ == "__main__":
    main()
