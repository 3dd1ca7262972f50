#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each in
# turn for the given number of seconds (default 60). New inputs go to
# build-fuzz/corpus/<target>, crashing inputs to build-fuzz/artifacts/<target>/,
# full logs to build-fuzz/logs/<target>.log; the seeds in fuzz/corpus are
# only read. Fails when any target crashes, leaks, hangs or makes a
# sanitizer report. Needs clang and libclang-rt (libFuzzer). Builds with
# QUORL_JOBS jobs.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]      targets: bmp tga palette folder
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bmp tga palette folder)

source tools/lib/configure.sh
configure_preset fuzz build-fuzz
(renice -n 10 $BASHPID >/dev/null && build_targets build-fuzz "${targets[@]/#/fuzz_}" >/dev/null)

# Largest input per target: room for a header, a colour table and rows of
# a few hundred pixels; a folder of several small textures.
declare -A max_len=([bmp]=20000 [tga]=20000 [palette]=2048 [folder]=16384)
# One input taking longer than this counts as a hang.
declare -A timeout=([bmp]=10 [tga]=10 [palette]=10 [folder]=60)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
mkdir -p build-fuzz/logs
for target in "${targets[@]}"; do
  work=build-fuzz/corpus/$target
  artifacts=build-fuzz/artifacts/$target/
  log=build-fuzz/logs/$target.log
  mkdir -p "$work" "$artifacts"
  result=ok
  if ! nice "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -max_len="${max_len[$target]}" -timeout="${timeout[$target]}" \
      -artifact_prefix="$artifacts" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    result=FAILED
  fi
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log"; then
    result=FAILED
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(find "$work" -type f | wc -l)
  printf '%-8s %10s executions in %ss, %s inputs kept: %s\n' "$target" "${runs:-?}" "$seconds" "$corpus" "$result"
  if [ "$result" != ok ]; then
    status=1
    echo "---- last lines of $log"
    tail -n 40 "$log"
    echo "---- crashing inputs: $(ls "$artifacts")"
  fi
done
exit $status
