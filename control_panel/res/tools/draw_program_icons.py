#!/usr/bin/env python3
"""Draws KIV_CPL's icons as PNG files in the folder above this one.

icon128.png: the program and notification-area icon, 32 x 32: a FireWire plug face on blue.
icon130.png ... icon146.png: the page tree's 16 x 16 images (130 is the unused first image).
RGBA; the alpha channel is the icon's mask. Plain and offline, same bytes on every run:
python3 draw_program_icons.py
"""

import os
import struct
import zlib

RES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (128, 128, 128, 255)
SILVER = (192, 192, 192, 255)
BLUE = (0, 64, 160, 255)
LIGHT_BLUE = (96, 160, 232, 255)
GREEN = (0, 144, 64, 255)
YELLOW = (240, 200, 0, 255)
RED = (200, 32, 32, 255)


def write_png(path, rows):
    height = len(rows)
    width = len(rows[0])
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def canvas(size):
    return [[CLEAR] * size for _ in range(size)]


def rect(rows, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            rows[y][x] = colour


def frame(rows, x0, y0, x1, y1, colour):
    for x in range(x0, x1 + 1):
        rows[y0][x] = colour
        rows[y1][x] = colour
    for y in range(y0, y1 + 1):
        rows[y][x0] = colour
        rows[y][x1] = colour


def program_icon():
    rows = canvas(32)
    rect(rows, 1, 1, 30, 30, BLUE)
    frame(rows, 1, 1, 30, 30, BLACK)
    # The plug's face: a rounded shell with four contacts.
    rect(rows, 8, 8, 23, 23, SILVER)
    frame(rows, 8, 8, 23, 23, BLACK)
    rows[8][8] = BLUE
    rows[8][23] = BLUE
    rect(rows, 11, 12, 12, 19, YELLOW)
    rect(rows, 14, 12, 15, 19, YELLOW)
    rect(rows, 17, 12, 18, 19, YELLOW)
    rect(rows, 20, 12, 20, 19, YELLOW)
    rect(rows, 4, 26, 27, 27, LIGHT_BLUE)
    return rows


def page_none():
    rows = canvas(16)
    frame(rows, 3, 3, 12, 12, GREY)
    return rows


def page_devices():
    rows = canvas(16)
    # A rack unit with its lamps.
    rect(rows, 1, 5, 14, 10, SILVER)
    frame(rows, 1, 5, 14, 10, BLACK)
    rows[7][3] = GREEN
    rows[7][4] = GREEN
    rows[8][3] = GREEN
    rows[8][4] = GREEN
    rect(rows, 7, 7, 12, 8, GREY)
    return rows


def page_settings():
    rows = canvas(16)
    # Three sliders.
    for x in (3, 8, 13):
        rect(rows, x, 2, x, 13, GREY)
    rect(rows, 2, 9, 4, 10, BLUE)
    rect(rows, 7, 4, 9, 5, BLUE)
    rect(rows, 12, 7, 14, 8, BLUE)
    return rows


def page_channels():
    rows = canvas(16)
    # A list of channel rows.
    rect(rows, 1, 1, 14, 14, WHITE)
    frame(rows, 1, 1, 14, 14, BLACK)
    for y in (4, 7, 10):
        rect(rows, 3, y, 4, y + 1, GREEN)
        rect(rows, 6, y, 12, y, GREY)
    return rows


def page_streams():
    rows = canvas(16)
    # Two arrows, out and in.
    rect(rows, 2, 4, 11, 5, BLUE)
    for i in range(3):
        rect(rows, 11 + i, 2 + i, 11 + i, 7 - i, BLUE)
    rect(rows, 4, 10, 13, 11, GREEN)
    for i in range(3):
        rect(rows, 4 - i, 8 + i, 4 - i, 13 - i, GREEN)
    return rows


def page_synchronisation():
    rows = canvas(16)
    # A clock face.
    for y in range(16):
        for x in range(16):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d <= 49:
                rows[y][x] = WHITE
            if 36 <= d <= 49:
                rows[y][x] = BLACK
    rect(rows, 7, 3, 8, 8, BLACK)
    rect(rows, 8, 7, 11, 8, RED)
    return rows


def main():
    write_png(os.path.join(RES, "icon128.png"), program_icon())
    for number, draw in (
        (130, page_none),
        (131, page_devices),
        (132, page_settings),
        (135, page_channels),
        (136, page_streams),
        (146, page_synchronisation),
    ):
        write_png(os.path.join(RES, "icon%d.png" % number), draw())


if __name__ == "__main__":
    main()
