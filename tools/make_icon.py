#!/usr/bin/env python3
"""Draws the program's icon: 32 x 32 pixels in 16 colours, three sine curves in yellow, red
and blue over a black horizontal axis, on a transparent background. Writes an indexed PNG
with the standard library alone. With a size, writes the same picture scaled to that size
by nearest pixels (the desktop's icon-theme sizes).

    tools/make_icon.py src/resources/ondulo.png
    tools/make_icon.py data/icons/hicolor/256x256/apps/org.example.ondulo.png 256
"""
import math
import struct
import sys
import zlib

SIZE = 32
# Index 0 is transparent; the rest of the 16 entries is the classic 16-colour palette.
PALETTE = [
    (0, 0, 0), (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255),
]
TRANSPARENT, BLACK, RED, YELLOW, BLUE = 0, 1, 10, 12, 13


def draw():
    pixels = [[TRANSPARENT] * SIZE for _ in range(SIZE)]
    axis = SIZE // 2
    for x in range(SIZE):
        pixels[axis][x] = BLACK
    # (colour, amplitude in pixels, periods across the icon, phase)
    curves = [(YELLOW, 13, 1.0, 0.0), (RED, 9, 2.0, math.pi / 3), (BLUE, 5, 3.0, math.pi)]
    for colour, amplitude, periods, phase in curves:
        previous = None
        for x in range(SIZE):
            y = axis - round(amplitude * math.sin(2 * math.pi * periods * x / SIZE + phase))
            y = max(0, min(SIZE - 1, y))
            # Join the samples so that steep parts stay connected.
            lo, hi = (y, y) if previous is None else (min(y, previous), max(y, previous))
            for row in range(lo, hi + 1):
                pixels[row][x] = colour
            previous = y
    return pixels


def scaled(pixels, size):
    return [[pixels[y * SIZE // size][x * SIZE // size] for x in range(size)] for y in range(size)]


def png(pixels):
    size = len(pixels)
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0)  # 4-bit indexed
    rows = b""
    for row in pixels:
        packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2))
        rows += b"\x00" + packed
    plte = b"".join(struct.pack("BBB", *c) for c in PALETTE)
    trns = b"\x00" + b"\xff" * (len(PALETTE) - 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", plte) + chunk(b"tRNS", trns)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    size = int(sys.argv[2]) if len(sys.argv) > 2 else SIZE
    with open(sys.argv[1], "wb") as out:
        out.write(png(scaled(draw(), size)))
