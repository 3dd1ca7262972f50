#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal
# build, the same suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# the Windows build with its tests under Wine (tools/windows_tests.sh), the
# Windows release zip with its contents checked, and a minute of each fuzz
# target. Run from anywhere, as root on Debian.
#
# Every build goes to a folder of its own under build-check/, so the
# README's build/ and build-windows-release/ are never touched, whichever order
# the commands are run in. A compiler warning fails the check.
#
#   QUORL_JOBS          parallel jobs (default: the number of processors)
#   QUORL_FUZZ_SECONDS  seconds per fuzz target (default 60; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/lib/configure.sh

# quorl-view needs libpng, and chromium for its page's test; dpkg-dev
# unpacks the sources of the Windows libpng and zlib.
need_packages cmake ninja-build g++ libgtest-dev nlohmann-json3-dev libbenchmark-dev \
  g++-mingw-w64-x86-64-posix clang libclang-rt-14-dev googletest wine wine64 \
  libpng-dev chromium dpkg-dev python3 git

echo "== layers"
bash tools/check_layers.sh

# The builds are the presets of CMakePresets.json, each in a folder here.
echo "== build and test"
configure_preset release build-check/release
build_targets build-check/release
test -x build-check/release/quorl-view
(cd build-check/release && ctest --output-on-failure -j "$QUORL_JOBS")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure_preset asan build-check/asan
build_targets build-check/asan
(cd build-check/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$QUORL_JOBS")

echo "== Windows build, tests under Wine"
bash tools/windows_png.sh build-check/windows-png
bash tools/windows_tests.sh build-check/windows -DQUORL_WINDOWS_PNG="$PWD/build-check/windows-png"
test -f build-check/windows/quorl-view.exe
echo "Windows build: build-check/windows/quorl.exe build-check/windows/quorl-view.exe"

echo "== release zip"
bash tools/make_release_zip.sh build-check/release-zip build-check/windows-png
python3 tools/check_release_zip.py build-check/release-zip/quorl-*-windows-x64.zip

seconds=${QUORL_FUZZ_SECONDS:-60}
if [ "$seconds" != 0 ]; then
  echo "== fuzzing, $seconds s a target"
  bash tools/fuzz.sh "$seconds"
fi
