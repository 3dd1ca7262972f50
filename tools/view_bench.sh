#!/usr/bin/env bash
# Times quorl-view over the benchmark folder (the whole-folder benchmark's
# layout: 32 textures of 256 x 256 with mip names, one of 1024 x 1024, a
# 32-bit TGA, fog.bmp, the dither marker) after quorl has run over it, and
# over folders of many small textures. Prints the median of five runs.
#
#   tools/view_bench.sh [COUNT...]     many-texture folders, default: 500 2000
#   QUORL=... QUORL_VIEW=... tools/view_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

quorl=${QUORL:-build/quorl}
view=${QUORL_VIEW:-build/quorl-view}
for b in "$quorl" "$view"; do
  [ -x "$b" ] || { echo "no program at $b (build in Release, or set QUORL / QUORL_VIEW)" >&2; exit 1; }
done
quorl=$(realpath "$quorl")
view=$(realpath "$view")
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500 2000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FOLDER KIND [COUNT]: "bench" for the benchmark folder, "many" for COUNT
# textures of 8 x 8 with mip names and a terrain palette.
make_folder() {
  python3 - "$@" <<'PY'
import os, random, struct, sys
folder, kind = sys.argv[1], sys.argv[2]
os.makedirs(folder)

def bmp24(name, width, height, rows):
    data = b"".join(rows)
    header = (b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) +
              struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0))
    with open(os.path.join(folder, name), "wb") as f:
        f.write(header + data)

def natural(name, width, height, seed):
    # Gentle gradients with grain, as photographed ground looks.
    rnd = random.Random(seed)
    tint = (seed % 7) * 12
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            g = rnd.randint(-12, 12)
            row += bytes((min(255, max(0, 40 + tint + x * 64 // width + g)),
                          min(255, max(0, 100 + y * 48 // height + g)),
                          min(255, max(0, 80 + tint // 2 + (x + y) * 40 // width + g))))
        rows.append(bytes(row))
    bmp24(name, width, height, rows)

if kind == "bench":
    for t in range(32):
        natural(f"tex{t}0.bmp", 256, 256, 100 + t)
    natural("big0.bmp", 1024, 1024, 7)
    natural("fog.bmp", 8, 8, 9)
    open(os.path.join(folder, "dither"), "w").close()
    rnd = random.Random(5)
    with open(os.path.join(folder, "sky0.tga"), "wb") as f:
        f.write(bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 32, 8]))
        f.write(bytes(rnd.getrandbits(8) for _ in range(256 * 256 * 4)))
else:
    count = int(sys.argv[3])
    for i in range(count):
        bmp24(f"t{i:05d}_0.bmp", 8, 8, [bytes((i * 7 + k * 13) % 256 for k in range(24 * r, 24 * r + 24)) for r in range(8)])
    with open(os.path.join(folder, "terrain.act"), "wb") as f:
        f.write(bytes((i * 37) % 256 for i in range(768)))
PY
}

# Median seconds of five previews of FOLDER (into its own preview folder).
time_view() {
  local folder=$1 times=() i start end
  for i in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$view" "$folder" >/dev/null || [ $? -eq 1 ]
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

prepare() {
  make_folder "$@"
  (cd "$(dirname "$1")" && setsid -w "$quorl" "$(basename "$1")" </dev/null >/dev/null)
}

prepare "$work/bench/Bench" bench
printf '%-40s %8.3f s\n' "benchmark folder" "$(time_view "$work/bench/Bench")"
for n in "${counts[@]}"; do
  prepare "$work/many$n/Many" many "$n"
  printf '%-40s %8.3f s\n' "$n textures of 8 x 8 with three levels" "$(time_view "$work/many$n/Many")"
  rm -rf "${work:?}/many$n"
done
