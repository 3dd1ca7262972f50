#!/usr/bin/env bash
# Builds the benchmark's folder maker (quorl_make_bench_folder) in the
# benchmark's build folder (build-bench, or QUORL_BENCH_BUILD) if needed
# and prints its path; for the scripts that time runs over made folders.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORL_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORL_TESTS=OFF -DQUORL_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${QUORL_BENCH_JOBS:-2}" --target quorl_make_bench_folder >/dev/null
realpath "$build/bench/quorl_make_bench_folder"
