#!/usr/bin/env python3
"""Writes three hand-made 8-bit bitmaps to tests/fixtures/ that differ only
in where their header says the colour table ends and the pixels begin.

All three hold the same 4 x 2 picture over a 252-entry colour table
(entry e is blue e, green 255 - e, red e // 2), with the file's rows
(stored bottom row first)
    row 0: indices 0, 1, 250, 251
    row 1: indices 5, 100, 200, 7
and the pixels right after the 252 entries, at byte 54 + 252 * 4 = 1062.

  bmp8_offbits_at_table.bmp   biClrUsed 252, bfOffBits 54: the offset
                              points at the colour table, not past it
  bmp8_clrused_absurd.bmp     biClrUsed 305402420, bfOffBits 1062
  bmp8_clrused_high_byte.bmp  biClrUsed 252 with its high byte set
                              (0xFF0000FC), bfOffBits 1062
"""
import os
import struct

ENTRIES = 252
ROWS = [[0, 1, 250, 251], [5, 100, 200, 7]]
WIDTH, HEIGHT = 4, 2


def bitmap(colours_used, data_offset):
    table = b"".join(bytes([e, 255 - e, e // 2, 0]) for e in range(ENTRIES))
    pixels = b"".join(bytes(row) for row in ROWS)  # 4 bytes a row: no padding
    size = 54 + len(table) + len(pixels)
    file_header = b"BM" + struct.pack("<IHHI", size, 0, 0, data_offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(pixels),
                              2835, 2835, colours_used, 0)
    return file_header + info_header + table + pixels


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures")
    files = {
        "bmp8_offbits_at_table.bmp": bitmap(252, 54),
        "bmp8_clrused_absurd.bmp": bitmap(305402420, 54 + ENTRIES * 4),
        "bmp8_clrused_high_byte.bmp": bitmap(0xFF0000FC, 54 + ENTRIES * 4),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
