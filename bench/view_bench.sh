#!/usr/bin/env bash
# Times quorl-view over the benchmark folder (the whole-folder benchmark's
# layout: 32 textures of 256 x 256 with mip names, one of 1024 x 1024, a
# 32-bit TGA, fog.bmp, the dither marker) after quorl has run over it, and
# over folders of many small textures. Prints the median of five runs.
#
#   bench/view_bench.sh [COUNT...]     many-texture folders, default: 500 2000
#   QUORL=... QUORL_VIEW=... bench/view_bench.sh
#
# The programs and the folder maker are built in the bench preset's folder
# (bench/build.sh); QUORL and QUORL_VIEW time other builds instead.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(bash bench/build.sh quorl quorl-view quorl_make_bench_folder)
maker=$build/bench/quorl_make_bench_folder

quorl=$(realpath "${QUORL:-$build/quorl}")
view=$(realpath "${QUORL_VIEW:-$build/quorl-view}")
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500 2000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FOLDER KIND [COUNT]: "bench" for the benchmark folder, "many" for COUNT
# textures of 8 x 8 with mip names and a terrain palette; made by the
# benchmark's own folder maker.
make_folder() {
  if [ "$2" = bench ]; then "$maker" "$1"; else "$maker" "$1" --many-small "$3"; fi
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
