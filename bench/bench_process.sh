#!/usr/bin/env bash
# Whole-process benchmark: the tool against the same tool built with the
# straightforward hot operations (quorl_reference_tool), run alternately on fresh
# copies of a benchmark folder, with and without the dither marker. Checks
# that both leave identical files and print identical text, and prints the
# median wall time, processor time, peak resident memory and minor page
# faults of each and the median ratio.
#
#   bench/bench_process.sh [--runs N] [--cases dither,plain] [--only fast]
#                          [--tool NAME=PATH]... [--hits]
#                          [--look smooth|photo|random] [--textures N]
#                          [--size S] [--big S] [--no-sky] [--no-fog]
#
# The folder options shape the benchmark folder (default: 32 smooth
# textures of 256 x 256 with mip names, one of 1024 x 1024, a 32-bit TGA,
# fog.bmp); --look photo makes textures like photographs of ground, --look
# random every pixel its own colour. --only fast times the tool alone (for
# scaling runs); --tool adds another build of the tool (an earlier version,
# say) to the alternation and the comparison of files. --hits also builds
# the tool counting its answer table's hits (in BUILD-count) and prints
# them. Builds in the bench preset's folder (bench/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(bash bench/build.sh quorl quorl_reference_tool quorl_make_bench_folder quorl_measure)
for a in "$@"; do
  if [ "$a" = --hits ]; then
    QUORL_BENCH_BUILD=$build-count bash bench/build.sh quorl -DQUORL_COUNT_ANSWERS=ON >/dev/null
  fi
done
exec python3 bench/bench_process.py --build "$build" "$@"
