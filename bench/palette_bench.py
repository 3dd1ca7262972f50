#!/usr/bin/env python3
"""Side by side: the terrain palettes of the tool's own choice, pngquant,
ImageMagick and quorl-palette, each written as FOLDER.act, converted by
quorl and measured on the .map files it writes.

Two undithered folders: the benchmark's photograph-like folder
(quorl_make_bench_folder DIR --look photo --no-dither) and a harder one
made here, 24 textures of 12 unrelated hue families. pngquant and
ImageMagick get every level-0 pixel of the palette textures in one square
picture; their colours go into entries 96-223 (fewer than 128: the first
repeated). They are yardsticks only.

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
    """quorl over the folder, then quorl-view's per-texture means (weighted
    by pixels) and the helper's percentile and share."""
    name = os.path.basename(folder)
    run([tools["quorl"], name], os.path.dirname(folder), stdin=subprocess.DEVNULL)
    subprocess.run([tools["quorl-view"], folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report = json.load(open(os.path.join(folder, "preview", "report.json")))
    pixels = total = 0
    for t in report["textures"]:
        f = t["figures"]
        if f:
            pixels += f["pixels"]
            total += f["mean_delta_e"] * f["pixels"]
    mean, p99, share = map(float, run([tools["yardstick"], "figures", folder], folder).stdout.split())
    return {"mean": mean, "viewer_mean": total / pixels, "p99": p99, "share": share}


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
    for key, colours in (("pngquant", png_palette(os.path.join(base, "pngquant.png"))),
                         ("magick", unique_colours(os.path.join(base, "magick.png")))):
        folder = os.path.join(base, key, label)
        shutil.copytree(os.path.join(base, "pristine", label), folder)
        open(os.path.join(folder, label + ".act"), "wb").write(terrain_act(objects, colours))
        results[key] = figures(tools, folder)
    folder = os.path.join(base, "palette", label)
    shutil.copytree(os.path.join(base, "pristine", label), folder)
    load = os.getloadavg()[0]
    timed = run(["/usr/bin/time", "-f", "TIME %e %M %U %S", tools["quorl-palette"], label], os.path.dirname(folder))
    line = [l for l in timed.stdout.decode().splitlines() if l.startswith("TIME ")][-1].split()
    results["palette"] = figures(tools, folder)
    results["palette"]["seconds"] = float(line[1])
    results["palette"]["megabytes"] = int(line[2]) / 1024
    results["palette"]["processor"] = float(line[3]) + float(line[4])
    results["palette"]["load"] = load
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
                 ("magick", "ImageMagick +dither -colors 128"), ("palette", "quorl-palette")]
        rows = []
        for label, title, make in folders:
            results = measure_folder(tools, work, label, make)
            for key, name in names:
                r = results[key]
                rows.append((title, name, r["viewer_mean"], r["mean"], r["p99"], r["share"],
                             r.get("seconds"), r.get("megabytes"), r.get("processor"), r.get("load")))
        if options.markdown:
            print("| folder | palette | mean ΔE | 99 % within ΔE | share above 10 | time | processor time | peak memory |")
            print("|---|---|---:|---:|---:|---:|---:|---:|")
            for t, n, vm, m, p, s, sec, mb, cpu, load in rows:
                extra = ("%.1f s (load %.1f) | %.1f s | %.0f MB" % (sec, load, cpu, mb)) if sec is not None else " | | "
                print("| %s | %s | %.2f | %.2f | %.2f %% | %s |" % (t, n, vm, p, 100 * s, extra))
        else:
            for t, n, vm, m, p, s, sec, mb, cpu, load in rows:
                extra = ("  %.1f s (processor %.1f s, load %.1f), %.0f MB" % (sec, cpu, load, mb)) if sec is not None else ""
                print("%-36s %-34s mean %.3f (helper %.3f)  p99 %.2f  >10 %.2f %%%s" % (t, n, vm, m, p, 100 * s, extra))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
