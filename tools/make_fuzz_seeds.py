#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into fuzz/corpus/<target>/: small, valid examples of
each input kind, and a few broken ones. Standard library only.

    tools/make_fuzz_seeds.py fuzz/corpus
"""
import math
import os
import struct
import sys


def settings(rate=44100, count=1, duration=1, channels=1, bits=16, rows=None):
    rows = rows or [(440, 20, 0, 1), (1000, 15, 0, 1)] + [(0, 0, 0, 1)] * 8
    head = struct.pack("<8i", rate, count, duration, channels, bits, rate, rate, rate)
    block = b"".join(struct.pack("<4i", *r) for r in rows)
    return head + block * 3


def bmp(bits, width=20, height=10, black_row=3):
    palette_size = 1 << bits if bits <= 8 else 0
    row_bytes = ((width * bits + 31) // 32) * 4
    offset = 14 + 40 + 4 * palette_size
    out = b"BM" + struct.pack("<IHHI", offset + row_bytes * height, 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, row_bytes * height, 2835, 2835, palette_size, 0)
    for i in range(palette_size):
        level = 255 if i == 0 else 0 if i == 1 else 128
        out += bytes((level, level, level, 0))
    for y in range(height - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(width):
            black = y == black_row or x == y
            if bits <= 8:
                bit = x * bits
                row[bit // 8] |= (1 if black else 0) << (8 - bits - bit % 8)
            else:
                at = x * bits // 8
                row[at:at + 3] = b"\x00\x00\x00" if black else b"\xff\xff\xff"
        out += bytes(row)
    return out


def bmp16(width=20, height=10, black_row=3):
    row_bytes = ((width * 16 + 31) // 32) * 4
    offset = 14 + 40
    out = b"BM" + struct.pack("<IHHI", offset + row_bytes * height, 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 16, 0, row_bytes * height, 2835, 2835, 0, 0)
    for y in range(height - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(width):
            struct.pack_into("<H", row, 2 * x, 0 if (y == black_row or x == y) else 0x7FFF)
        out += bytes(row)
    return out


def bmp_rle(bits, width=20, height=10, black_row=3):
    """Run-length coded: each row a literal of three pixels, then runs; a jump; the end mark."""
    palette = b"".join(bytes((255, 255, 255, 0)) if i == 0 else bytes((0, 0, 0, 0)) for i in range(1 << bits))
    pixels = b""
    for y in range(height - 1, -1, -1):
        index = [1 if (y == black_row or x == y) else 0 for x in range(width)]
        if bits == 8:
            pixels += bytes((0, 3, index[0], index[1], index[2], 0))
        else:
            pixels += bytes((0, 3, index[0] << 4 | index[1], index[2] << 4))
        for x in range(3, width):
            pixels += bytes((1, index[x] * (0x11 if bits == 4 else 1)))
        pixels += bytes((0, 0)) if y > 1 else b""
        if y == 1:
            pixels += bytes((0, 2, 4, 1, 0, 1))  # a jump over the last row, then the end
            break
    offset = 14 + 40 + len(palette)
    out = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 1 if bits == 8 else 2, len(pixels), 2835, 2835, 0, 0)
    return out + palette + pixels


def wav(tag, channels, rate, bits, samples, extra=b""):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    if tag != 1:
        fmt += struct.pack("<H", len(extra)) + extra
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if tag != 1:
        chunks += b"fact" + struct.pack("<II", 4, len(samples) // block)
    chunks += b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def tone(n, scale, pack):
    return b"".join(pack(scale * math.sin(2 * math.pi * 440 * i / 8000)) for i in range(n))


def main(root):
    seeds = {
        "fuzz_text2int": {
            "plain": b"440", "letter": b"44a", "minus": b"-", "hex": b"$FFFFFFFF", "prefix": b"0x",
            "blanks": b"   ", "overflow": b"2147483648", "underflow": b"-2147483649", "blank7": b" 7", "x1F": b"x1F",
        },
        "fuzz_settings_render": {
            "default.set": settings(),
            "stereo8.set": settings(rate=11025, count=3, channels=2, bits=8),
            "rate8000.set": settings(rate=8000, count=10),
            "short.set": settings()[:100],
            "long.set": settings() + b"\x7f" * 88,
            "absurd.set": settings(rate=1, count=1000000, duration=-1, channels=3, bits=12,
                                   rows=[(2**31 - 1, -2**31, 2**31 - 1, 1)] * 10),
        },
        "fuzz_bitmap": {
            **{f"{bits}bit.bmp": bmp(bits) for bits in (1, 4, 8, 24, 32)},
            "16bit.bmp": bmp16(),
            "rle8.bmp": bmp_rle(8),
            "rle4.bmp": bmp_rle(4),
            "truncated.bmp": bmp(24)[:300],
        },
        "fuzz_sound": {
            "pcm8.wav": wav(1, 1, 8000, 8, tone(400, 100, lambda v: bytes((int(128 + v),)))),
            "pcm16.wav": wav(1, 2, 8000, 16, tone(400, 9000, lambda v: struct.pack("<hh", int(v), int(v)))),
            "float.wav": wav(3, 1, 8000, 32, tone(400, 0.5, lambda v: struct.pack("<f", v))),
            "mulaw.wav": wav(7, 1, 8000, 8, tone(400, 100, lambda v: bytes((int(v) & 0xFF,)))),
            "truncated.wav": wav(1, 1, 8000, 16, tone(400, 9000, lambda v: struct.pack("<h", int(v))))[:200],
        },
    }
    for target, files in seeds.items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name, content in files.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(content)


if __name__ == "__main__":
    main(sys.argv[1])
