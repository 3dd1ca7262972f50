#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets again, from the reader
fixtures in tests/fixtures and the small recorded folders in
tests/golden/*/input. Run from anywhere:

    python3 fuzz/make_corpus.py
"""
import hashlib
import os
import shutil
import struct
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "fixtures"
GOLDEN = ROOT / "tests" / "golden"
CORPUS = ROOT / "fuzz" / "corpus"
MAX_SEED = 16 * 1024  # nothing bigger goes in


def put(target, name, data):
    if len(data) > MAX_SEED:
        return
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    # The same bytes only once per target.
    for existing in folder.iterdir():
        if existing.read_bytes() == data:
            return
    (folder / name).write_bytes(data)


def golden_inputs():
    for case in sorted(GOLDEN.glob("*/input")):
        for folder in sorted(p for p in case.iterdir() if p.is_dir()):
            yield case.parent.name, folder


def image_seeds():
    sources = [(f"fixture-{p.name}", p) for p in sorted(FIXTURES.iterdir())]
    for case, folder in golden_inputs():
        for p in sorted(folder.rglob("*")):
            if p.is_file():
                sources.append((f"{case[:2]}-{p.name}", p))
    for name, path in sources:
        lower = path.name.lower()
        if lower.endswith(".bmp"):
            put("bmp", name, path.read_bytes())
        elif lower.endswith(".tga"):
            put("tga", name, path.read_bytes())
        elif lower.endswith(".act"):
            put("palette", name, path.read_bytes())
    # Palettes of other lengths, and one whose terrain colours sit in
    # entries 0..127 followed by filler.
    put("palette", "empty.act", b"")
    put("palette", "short.act", bytes(range(256)) + bytes(44))
    filler = bytes((i * 5) % 256 for i in range(128 * 3)) + bytes([9, 8, 7]) * 127 + bytes([1, 2, 3])
    put("palette", "filler.act", filler)
    put("palette", "long.act", bytes((i * 3) % 256 for i in range(1000)))
    # Inputs that once went wrong: images 0 pixels wide with many rows.
    put("bmp", "regress-zero-width-24", bmp_header(0, 2048, 24, 54))
    put("bmp", "regress-zero-width-8-tall", bmp_header(0, -0x7FFFFFFF, 8, 1078) + bytes(1024))
    put("tga", "regress-zero-width-rle", bytes([0, 0, 10]) + bytes(9) + struct.pack("<HHBB", 0, 1024, 24, 0x20))
    # Run-length 8-bit commands of every kind: runs over the row's end, an
    # end of line before it, a delta, literal blocks of odd and even length
    # and the end of the bitmap; then the same cut inside a literal block.
    table = bytes((e * 7 + k) % 256 for e in range(16) for k in range(4))
    commands = bytes([3, 1, 9, 2, 0, 0, 0, 3, 4, 5, 6, 0, 0, 2, 2, 1, 0, 4, 7, 8, 9, 10, 0, 0, 5, 11, 0, 1])
    rle8 = bmp_header(6, 4, 8, 54 + len(table), compression=1, colours=16) + table
    put("bmp", "rle8-commands", rle8 + commands)
    put("bmp", "rle8-cut", rle8 + commands[:19])


def bmp_header(width, height, bits, data_offset, compression=0, colours=0):
    return (b"BM" + struct.pack("<IHHI", data_offset, 0, 0, data_offset) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835, 2835, colours, 0))


def record(name, data=b"", folder=False):
    # A record with a name of its own: 0x7f (| 0x80 for a folder), the
    # name's length and bytes, then the data's length and bytes.
    encoded = name.encode("utf-8", "surrogateescape")
    return bytes([0x7F | (0x80 if folder else 0), len(encoded)]) + encoded + struct.pack("<H", len(data)) + data


def folder_seed(folder):
    flags = 0
    records = b""
    for p in sorted(folder.iterdir()):
        name = p.name
        if name == ".keep":
            continue
        if name.lower() == "dither":
            flags |= 1 if p.is_file() else 2
            continue
        stem, dot, ext = name.rpartition(".")
        if dot and stem == folder.name:
            name = "Fz." + ext  # the folder's own outputs go by the fuzzed folder's name
        if p.is_dir():
            records += record(name, folder=True)
        elif ext.lower() in ("tbl", "alb", "lum"):
            records += record(name)  # a table that exists is kept unread
        else:
            records += record(name, p.read_bytes())
    return bytes([flags]) + records


def folder_seeds():
    for case, folder in golden_inputs():
        seed = folder_seed(folder)
        put("folder", f"{case}-{folder.name}", seed)
        put("folder", f"{case}-{folder.name}-twice", bytes([seed[0] | 16]) + seed[1:])
        for sub in sorted(p for p in folder.iterdir() if p.is_dir() and any(p.iterdir())):
            if any(q.is_file() and q.name != ".keep" for q in sub.iterdir()):
                put("folder", f"{case}-{folder.name}-{sub.name}", folder_seed(sub))
    # The reader fixtures, two at a time, under the fixed names.
    fixtures = sorted(FIXTURES.iterdir())
    names = {".bmp": [0, 2, 3], ".tga": [4, 5, 12]}
    for i in range(0, len(fixtures), 3):
        group = fixtures[i:i + 3]
        used = {".bmp": 0, ".tga": 0}
        seed = bytes([1 if i % 2 else 0])
        for p in group:
            ext = p.suffix.lower()
            pick = names[ext][used[ext] % 3]
            used[ext] += 1
            data = p.read_bytes()
            seed += bytes([pick]) + struct.pack("<H", len(data)) + data
        put("folder", f"fixtures-{i // 3}", seed)


def main():
    if CORPUS.exists():
        shutil.rmtree(CORPUS)
    image_seeds()
    folder_seeds()
    total = sum(p.stat().st_size for p in CORPUS.rglob("*") if p.is_file())
    for target in sorted(CORPUS.iterdir()):
        print(f"{target.name}: {len(list(target.iterdir()))} seeds")
    print(f"total {total} bytes")


if __name__ == "__main__":
    main()
