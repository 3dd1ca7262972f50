#!/usr/bin/env python3
"""Writes the bundled example terrain folder, example/Meadow.

Small textures drawn from a fixed seed, so the committed files can be made
again byte for byte: a 64 x 64 grass top level (gets three mip levels), an
8-bit rock bitmap, a 24-bit sand TGA top level, a 32-bit sky TGA with an
alpha gradient (becomes ARGB4444), and fog.bmp, whose first pixel colours
the fog rows of the luminance table.

Usage: tools/make_example_folder.py [output folder]   (default example/Meadow)
"""
import os
import random
import struct
import sys


def bmp24(width, height, pixel):
    """pixel(x, y) -> (r, g, b), y = 0 at the top; rows stored bottom-up, padded."""
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(data), 0, 0, 54, 40,
                         width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + data


def bmp8(width, height, table, index):
    """table: up to 256 (r, g, b); index(x, y) -> entry, y = 0 at the top."""
    row_bytes = (width + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        row = bytes(index(x, y) for x in range(width))
        data += row + bytes(row_bytes - len(row))
    colours = bytearray()
    for e in range(256):
        r, g, b = table[e] if e < len(table) else (0, 0, 0)
        colours += bytes((b, g, r, 0))
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 1078 + len(data), 0, 0, 1078, 40,
                         width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    return header + colours + data


def tga(width, height, depth, pixel):
    """pixel(x, y) -> (r, g, b[, a]), y = 0 at the top; stored bottom-up."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, depth,
                         8 if depth == 32 else 0)
    data = bytearray()
    for y in reversed(range(height)):
        for x in range(width):
            p = pixel(x, y)
            data += bytes((p[2], p[1], p[0]) + ((p[3],) if depth == 32 else ()))
    return header + data


def clamp(v):
    return max(0, min(255, int(v)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "example", "Meadow")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20261215)

    grass_noise = [[rng.randint(-18, 18) for _ in range(64)] for _ in range(64)]
    def grass(x, y):
        n = grass_noise[y][x]
        return clamp(60 + n + (x % 16)), clamp(120 + 2 * n + y // 4), clamp(40 + n // 2)

    rock_table = [(90 + 4 * i, 86 + 4 * i, 80 + 3 * i) for i in range(24)]
    rock_noise = [[rng.randint(0, 23) for _ in range(32)] for _ in range(32)]

    def sand(x, y):
        n = rng.randint(-10, 10)
        return clamp(200 + n - y), clamp(175 + n - y // 2), clamp(120 + n)

    def sky(x, y):
        return clamp(90 + y * 2), clamp(140 + y), 230, clamp(255 - y * 6)

    files = {
        "grass0.bmp": bmp24(64, 64, grass),
        "rock.bmp": bmp8(32, 32, rock_table, lambda x, y: rock_noise[y][x]),
        "sand0.tga": tga(32, 32, 24, sand),
        "sky0.tga": tga(32, 32, 32, sky),
        "fog.bmp": bmp24(8, 8, lambda x, y: (150, 160, 175)),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
