#!/usr/bin/env bash
# Times whole runs over folders of many small (8 × 8, 24-bit) textures, to
# see how a run's time grows with the number of files. Two kinds of names:
# "plain" (tNNNNNx.bmp) and "mip" (tNNNNN_0.bmp, each of which asks whether
# its tNNNNN_1.bmp exists and then gets three mip levels). The colours are
# taken from a terrain palette, so the time is the files' and not the
# colour choice's.
#
#   bench/many_files_bench.sh [COUNT...]      default: 500 1000 2000 5000
#   QUORL=path/to/quorl bench/many_files_bench.sh
#
# The tool and the folder maker are built in the bench preset's folder
# (bench/build.sh); QUORL times another build of the tool instead.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(bash bench/build.sh quorl quorl_make_bench_folder)
maker=$build/bench/quorl_make_bench_folder

binary=$(realpath "${QUORL:-$build/quorl}")
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500 1000 2000 5000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes COUNT textures (and the terrain palette) into FOLDER, with the
# benchmark's own folder maker.
make_folder() {
  "$maker" "$1" --many-small "$2" $([ "$3" = plain ] && echo --plain-names)
}

# Seconds a run over FOLDER's parent takes (no terminal: no key wait).
time_run() {
  local parent=$1 name=$2 start end
  start=$(date +%s.%N)
  (cd "$parent" && nice setsid -w "$binary" "$name" </dev/null >/dev/null)
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

printf '%8s %12s %12s %14s %14s\n' textures "plain (s)" "mip (s)" "plain per file" "mip per file"
for n in "${counts[@]}"; do
  results=()
  for kind in plain mip; do
    make_folder "$work/$kind$n/Many" "$n" "$kind"
    results+=("$(time_run "$work/$kind$n" Many)")
    rm -rf "${work:?}/$kind$n"
  done
  printf '%8d %12.2f %12.2f %12.2f ms %12.2f ms\n' "$n" "${results[0]}" "${results[1]}" \
    "$(echo "${results[0]} * 1000 / $n" | bc -l)" "$(echo "${results[1]} * 1000 / $n" | bc -l)"
done
