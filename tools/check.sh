#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal
# build, the same suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# the Windows build with its tests under Wine (tools/windows_tests.sh) and
# a minute of each fuzz target. Run from anywhere, as root on Debian.
#
# Every build goes to a folder of its own under build-check/, so the
# README's build/ and build-windows/ are never touched, whichever order
# the commands are run in. A compiler warning fails the check.
#
#   QUORL_JOBS          parallel jobs (default: the number of processors)
#   QUORL_FUZZ_SECONDS  seconds per fuzz target (default 60; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libgtest-dev nlohmann-json3-dev libbenchmark-dev
          g++-mingw-w64-x86-64-posix clang libclang-rt-14-dev googletest wine wine64)
# quorl-view: libpng, the browser its page is checked in, and dpkg-dev to
# unpack the sources of the Windows libpng and zlib.
packages+=(libpng-dev chromium dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

jobs=${QUORL_JOBS:-$(nproc)}

# The builds are the presets of CMakePresets.json, each in a folder here.
# A build folder keeps the generator it was first made with: Ninja for a
# new one, whatever is cached for one that exists.
configure() {
  local preset=$1 dir=$2
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake --preset "$preset" -B "$dir" "${generator[@]}" >/dev/null
}

echo "== layers"
bash tools/check_layers.sh

echo "== build and test"
configure release build-check/release
cmake --build build-check/release -j "$jobs"
test -x build-check/release/quorl-view
(cd build-check/release && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure asan build-check/asan
cmake --build build-check/asan -j "$jobs"
(cd build-check/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

echo "== Windows build, tests under Wine"
bash tools/windows_png.sh build-check/windows-png
QUORL_JOBS=$jobs bash tools/windows_tests.sh build-check/windows -DQUORL_WINDOWS_PNG="$PWD/build-check/windows-png"
test -f build-check/windows/quorl-view.exe
echo "Windows build: build-check/windows/quorl.exe build-check/windows/quorl-view.exe"

seconds=${QUORL_FUZZ_SECONDS:-60}
if [ "$seconds" != 0 ]; then
  echo "== fuzzing, $seconds s a target"
  bash tools/fuzz.sh "$seconds"
fi
