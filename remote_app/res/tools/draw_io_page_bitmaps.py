#!/usr/bin/env python3
"""Draws the bitmaps of Ondine's analog and digital pages as PNG files beside this folder.

Name plates 151 and 152 (350 x 50), the PhaseHold lamps 163 and 166 (10 x 6) and the trim
button faces 169 and 170 (98 x 20). Plain and offline: the letters come from the small 5 x 7
font below and the files are written with zlib, so running it again gives the same bytes.
Run it from anywhere: python3 draw_io_page_bitmaps.py
"""

import os
import struct
import zlib

RES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# 5 x 7 glyphs, one string of five bits per row, top row first.
FONT = {
    " ": ["00000"] * 7,
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "n": ["00000", "00000", "10110", "11001", "10001", "10001", "10001"],
    "d": ["00001", "00001", "01101", "10011", "10001", "10011", "01101"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
    "e": ["00000", "00000", "01110", "10001", "11111", "10000", "01110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "m": ["00000", "00000", "11010", "10101", "10101", "10101", "10101"],
    "u": ["00000", "00000", "10001", "10001", "10001", "10011", "01101"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    ":": ["00000", "01100", "01100", "00000", "01100", "01100", "00000"],
    "+": ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
}


def write_png(path, width, height, rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw.extend(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def draw_text(rows, text, x0, y0, scale, colour):
    for n, ch in enumerate(text):
        glyph = FONT[ch]
        for gy, bits in enumerate(glyph):
            for gx, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            rows[y0 + gy * scale + dy][x0 + (n * 6 + gx) * scale + dx] = colour


def bevel(rows, w, h, light, dark):
    for x in range(w):
        rows[0][x] = light
        rows[h - 1][x] = dark
    for y in range(h):
        rows[y][0] = light
        rows[y][w - 1] = dark


def name_plate(text):
    """A brushed-metal plate with the model's name in large dark letters, centred."""
    w, h, scale = 350, 50, 5
    rows = [[(200 + (y % 3) * 8,) * 3 for _ in range(w)] for y in range(h)]
    bevel(rows, w, h, (255, 255, 255), (96, 96, 96))
    x0 = (w - text_width(text, scale)) // 2
    y0 = (h - 7 * scale) // 2
    draw_text(rows, text, x0, y0, scale, (24, 32, 72))
    return w, h, rows


def lamp(colour):
    """A small status lamp with a dark rim."""
    w, h = 10, 6
    rim = (64, 64, 64)
    rows = [[colour] * w for _ in range(h)]
    bevel(rows, w, h, rim, rim)
    return w, h, rows


def trim_face(text, face, ink):
    """A raised button face with its level centred."""
    w, h = 98, 20
    rows = [[face] * w for _ in range(h)]
    bevel(rows, w, h, (255, 255, 255), (32, 32, 32))
    draw_text(rows, text, (w - text_width(text, 1)) // 2, (h - 7) // 2, 1, ink)
    return w, h, rows


def main():
    images = {
        "NamePlate16.png": name_plate("Ondine 16"),
        "NamePlate8.png": name_plate("Ondine 8"),
        "LampOff.png": lamp((128, 128, 128)),
        "LampOn.png": lamp((0, 255, 0)),
        "TrimPlus4dBu.png": trim_face("Trim: +4dBu", (224, 224, 224), (0, 0, 0)),
        "TrimMinus10dBV.png": trim_face("Trim: -10dBV", (64, 64, 80), (255, 255, 255)),
    }
    for name, (w, h, rows) in images.items():
        write_png(os.path.join(RES, name), w, h, rows)


if __name__ == "__main__":
    main()
