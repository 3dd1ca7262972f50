#!/usr/bin/env python3
"""Side by side: the terrain palettes of the tool's own choice, pngquant,
ImageMagick and quorl-palette, each written as FOLDER.act, converted by
quorl and measured on the .map files it writes.

Two undithered folders: the benchmark's photograph-like folder
(quorl_make_bench_folder DIR --look photo --no-dither) and a harder one
made here, 24 textures of 12 unrelated hue families (no fog: its table
darkens to black). pngquant and ImageMagick get every level-0 pixel of the
palette textures in one square picture; their colours go into entries
96-223 (fewer than 128: the first repeated). A second pngquant palette is
made from that picture and, beside it, the picture at half size faded as
the light levels 4, 8, 12 and darkened as 19, 22, 25, 28, 31 (fog) or as
4, 8, ... 28 (black). They are yardsticks only. quorl-palette runs as it
does by default (for the game) and with --full-light.

Each palette's figures are quorl-view's, from report.json after quorl has
converted the folder with it: full light (mean ΔE at level 0), in the game
(the mean over the 32 light levels), the worst light level, and the 99th
percentile and share above 10 over all light levels and pixels.

    bench/palette_bench.py [--build DIR] [--markdown]

DIR is a build of the bench preset (default build-bench); it is brought
up to date first. Prints a table; --markdown prints it for docs/. quorl-palette's time is
its wall time (with the machine's load average just before), its
processor time (user and system) and its peak memory.
"""
import argparse
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "bench", "-B", build_dir, "-G", "Ninja"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "2", "--target", "quorl", "quorl-view", "quorl-palette",
                    "quorl_make_bench_folder", "quorl_palette_yardstick"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


def bmp24(path, width, height, pixel):
    """A 24-bit bitmap, bottom row first; pixel(x, y) gives (r, g, b), y = 0 the top."""
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        data += row + bytes(row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return tuple(max(0, min(255, int(round(c * 255)))) for c in (r, g, b))


def make_hard_folder(path):
    """24 textures of 128 x 128 with mip names, two for each of 12 hue
    families: smooth shading, fine grain and speckles of a second hue."""
    os.makedirs(path)
    rng = random.Random(27)
    for family in range(12):
        hue = family / 12 + rng.uniform(-0.02, 0.02)
        for n in range(2):
            seed = rng.random() * 1000
            sat = rng.uniform(0.35, 0.95)
            accent = (hue + rng.uniform(0.3, 0.7)) % 1.0
            noise = random.Random(family * 10 + n)

            def pixel(x, y, hue=hue, sat=sat, accent=accent, seed=seed, noise=noise):
                shade = 0.25 + 0.7 * (0.5 + 0.5 * ((x * 3 + y * 5 + seed) % 97) / 97 * ((x ^ y) % 16) / 15)
                if noise.random() < 0.04:
                    return hsv(accent, 0.8, 0.5 + 0.4 * noise.random())
                return hsv((hue + noise.uniform(-0.03, 0.03)) % 1.0, max(0, min(1, sat + noise.uniform(-0.15, 0.15))),
                           max(0, min(1, shade + noise.uniform(-0.08, 0.08))))
            bmp24(os.path.join(path, "hue%02d%d_0.bmp" % (family, n)), 128, 128, pixel)


def run(args, cwd, **kw):
    return subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


def png_palette(path):
    data = open(path, "rb").read()
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"PLTE":
            body = data[at + 8:at + 8 + length]
            return [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        at += 12 + length
    raise SystemExit("no palette in " + path)


def unique_colours(path):
    out = subprocess.run(["convert", path, "-unique-colors", "-depth", "8", "txt:-"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    colours = []
    for line in out.splitlines()[1:]:
        hexa = line.split("#")[1][:6]
        colours.append(tuple(int(hexa[i:i + 2], 16) for i in (0, 2, 4)))
    return colours


def terrain_act(objects_act, colours):
    colours = list(colours[:128])
    while len(colours) < 128:
        colours.append(colours[0])
    return objects_act[:96 * 3] + bytes(c for rgb in colours for c in rgb) + objects_act[224 * 3:]


def figures(tools, folder):
    """quorl over the folder, then quorl-view's folder-wide figures at full
    light and in the game."""
    name = os.path.basename(folder)
    run([tools["quorl"], name], os.path.dirname(folder), stdin=subprocess.DEVNULL)
    subprocess.run([tools["quorl-view"], folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report = json.load(open(os.path.join(folder, "preview", "report.json")))
    full, game = report["folder_figures"], report["folder_in_game"]
    return {"full": full["mean_delta_e"], "game": game["mean_delta_e"], "worst": game["worst_row_delta_e"],
            "worst_row": game["worst_row"], "p99": game["p99_delta_e"], "share": game["share_above_10"]}


def fog_colour(folder):
    """The first pixel of the folder's fog.bmp as the tool reads it (a
    24-bit file: its top row), or None without one."""
    path = os.path.join(folder, "fog.bmp")
    if not os.path.exists(path):
        return None
    data = open(path, "rb").read()
    offset = struct.unpack("<I", data[10:14])[0]
    width, height = struct.unpack("<ii", data[18:26])
    bits = struct.unpack("<H", data[28:30])[0]
    assert bits == 24, "the benchmark's fog.bmp is a 24-bit bitmap"
    row_bytes = (width * 3 + 3) & ~3
    top = offset + (height - 1) * row_bytes if height > 0 else offset
    b, g, r = data[top:top + 3]
    return (r, g, b)


def faded_copies(base, picture, fog):
    """The picture, and beside it the same at half size faded as the light
    levels do (fog: rows 4, 8, 12 towards the fog colour, 19, 22, 25, 28, 31
    darker; black: rows 4, 8, ... 28), as one PNG."""
    half = os.path.join(base, "half.png")
    run(["convert", picture, "-resize", "50%", half], base)
    copies = []
    if fog:
        steps = [(r / 16, [(16 - r) * c / 16 / 255 for c in fog]) for r in (4, 8, 12)]
        steps += [((40 - r) / 24, [0, 0, 0]) for r in (19, 22, 25, 28, 31)]
    else:
        steps = [((32 - r) / 32, [0, 0, 0]) for r in range(4, 32, 4)]
    for i, (scale, add) in enumerate(steps):
        out = os.path.join(base, "faded%d.png" % i)
        args = ["convert", half]
        for channel, a in zip("RGB", add):
            args += ["-channel", channel, "-evaluate", "multiply", "%.9f" % scale, "-evaluate", "add", "%.9f%%" % (100 * a)]
        run(args + ["+channel", out], base)
        copies.append(out)
    rows = []
    for i in range(0, len(copies), 2):
        row = os.path.join(base, "row%d.png" % i)
        run(["convert"] + copies[i:i + 2] + ["+append", row], base)
        rows.append(row)
    out = os.path.join(base, "faded-copies.png")
    run(["convert", picture] + rows + ["-background", "black", "-append", out], base)
    return out


def measure_folder(tools, work, label, make):
    base = os.path.join(work, label)
    own = os.path.join(base, "own", label)
    make(own)
    shutil.rmtree(os.path.join(base, "pristine"), ignore_errors=True)
    shutil.copytree(own, os.path.join(base, "pristine", label))
    results = {"own": figures(tools, own)}
    objects = open(os.path.join(own, label + ".act"), "rb").read()
    picture = os.path.join(base, "picture.ppm")
    run([tools["yardstick"], "picture", own, picture], own)
    run(["convert", picture, os.path.join(base, "picture.png")], base)
    run(["pngquant", "128", "--nofs", "--speed", "1", "--force", "--output", os.path.join(base, "pngquant.png"),
         os.path.join(base, "picture.png")], base)
    run(["convert", os.path.join(base, "picture.png"), "+dither", "-colors", "128",
         os.path.join(base, "magick.png")], base)
    copies = faded_copies(base, os.path.join(base, "picture.png"), fog_colour(own))
    run(["pngquant", "128", "--nofs", "--speed", "1", "--force", "--output", os.path.join(base, "faded.png"),
         copies], base)
    for key, colours in (("pngquant", png_palette(os.path.join(base, "pngquant.png"))),
                         ("faded", png_palette(os.path.join(base, "faded.png"))),
                         ("magick", unique_colours(os.path.join(base, "magick.png")))):
        folder = os.path.join(base, key, label)
        shutil.copytree(os.path.join(base, "pristine", label), folder)
        open(os.path.join(folder, label + ".act"), "wb").write(terrain_act(objects, colours))
        results[key] = figures(tools, folder)
    for key, extra in (("palette", []), ("full-light", ["--full-light"])):
        folder = os.path.join(base, key, label)
        shutil.copytree(os.path.join(base, "pristine", label), folder)
        load = os.getloadavg()[0]
        timed = run(["/usr/bin/time", "-f", "TIME %e %M %U %S", tools["quorl-palette"], label] + extra,
                    os.path.dirname(folder))
        line = [l for l in timed.stdout.decode().splitlines() if l.startswith("TIME ")][-1].split()
        results[key] = figures(tools, folder)
        results[key]["seconds"] = float(line[1])
        results[key]["megabytes"] = int(line[2]) / 1024
        results[key]["processor"] = float(line[3]) + float(line[4])
        results[key]["load"] = load
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--markdown", action="store_true")
    options = parser.parse_args()
    build(options.build)
    b = os.path.abspath(options.build)
    tools = {"quorl": os.path.join(b, "quorl"), "quorl-view": os.path.join(b, "quorl-view"),
             "quorl-palette": os.path.join(b, "quorl-palette"),
             "yardstick": os.path.join(b, "bench", "quorl_palette_yardstick"),
             "maker": os.path.join(b, "bench", "quorl_make_bench_folder")}
    work = tempfile.mkdtemp()
    try:
        folders = [
            ("Photo", "photograph-like (the benchmark's)",
             lambda path: run([tools["maker"], path, "--look", "photo", "--no-dither"], work)),
            ("Hues", "24 textures of 12 hue families", make_hard_folder),
        ]
        names = [("own", "the tool's own choice"), ("pngquant", "pngquant 128 --nofs --speed 1"),
                 ("faded", "pngquant given the textures and faded copies"),
                 ("magick", "ImageMagick +dither -colors 128"), ("full-light", "quorl-palette --full-light"),
                 ("palette", "quorl-palette")]
        rows = []
        for label, title, make in folders:
            results = measure_folder(tools, work, label, make)
            for key, name in names:
                r = results[key]
                rows.append((title, name, r, r["game"] / results["pngquant"]["game"]))
        if options.markdown:
            print("| folder | palette | full light | in the game | × pngquant's | worst light level | 99 % within ΔE "
                  "| share above 10 | time | processor time | peak memory |")
            print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
            for t, n, r, ratio in rows:
                sec = r.get("seconds")
                extra = ("%.1f s (load %.1f) | %.1f s | %.0f MB" % (sec, r["load"], r["processor"], r["megabytes"])
                         if sec is not None else " | | ")
                print("| %s | %s | %.2f | %.2f | %.2f | %.1f (row %d) | %.2f | %.1f %% | %s |" %
                      (t, n, r["full"], r["game"], ratio, r["worst"], r["worst_row"], r["p99"], 100 * r["share"], extra))
        else:
            for t, n, r, ratio in rows:
                sec = r.get("seconds")
                extra = ("  %.1f s (processor %.1f s, load %.1f), %.0f MB" %
                         (sec, r["processor"], r["load"], r["megabytes"]) if sec is not None else "")
                print("%-36s %-46s full %.3f  game %.3f (%.2f x)  worst %.2f at %d  p99 %.2f  >10 %.2f %%%s" %
                      (t, n, r["full"], r["game"], ratio, r["worst"], r["worst_row"], r["p99"], 100 * r["share"], extra))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
