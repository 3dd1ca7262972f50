#!/usr/bin/env bash
# Builds what a benchmark script needs, the same way for all of them: the
# bench preset (CMakePresets.json: Release, the benchmarks and the
# straightforward twin of the tool) configured into QUORL_BENCH_BUILD
# (default build-bench) with the CMake options given, the targets given
# built there with QUORL_JOBS jobs. Prints the build folder's full path;
# the build's own output only when it fails (on standard error).
#
#   bench/build.sh TARGET... [-DOPTION=VALUE...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/configure.sh

build=${QUORL_BENCH_BUILD:-build-bench}
targets=() options=()
for a in "$@"; do
  case $a in
    -D*) options+=("$a") ;;
    *) targets+=("$a") ;;
  esac
done
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { configure_preset bench "$build" "${options[@]}" && build_targets "$build" "${targets[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
realpath "$build"
