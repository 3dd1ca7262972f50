#!/usr/bin/env bash
# Builds the benchmark's folder maker (quorl_make_bench_folder) in the
# benchmark's build folder (build-bench, or QUORL_BENCH_BUILD) if needed
# and prints its path; for the scripts that time runs over made folders.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORL_BENCH_BUILD:-build-bench}
# The bench preset (CMakePresets.json); a build folder keeps the generator
# it was first made with: Ninja for a new one.
configure() {
  local generator=()
  [ -f "$1/CMakeCache.txt" ] || ! command -v ninja >/dev/null || generator=(-G Ninja)
  cmake --preset bench -B "$@" "${generator[@]}" >/dev/null
}
configure "$build"
cmake --build "$build" -j "${QUORL_BENCH_JOBS:-2}" --target quorl_make_bench_folder >/dev/null
realpath "$build/bench/quorl_make_bench_folder"
