#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal
# build, the same suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# the Windows build with its tests under Wine (tools/windows_tests.sh) and
# a minute of each fuzz target. Run from anywhere, as root on Debian.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev g++-mingw-w64-x86-64-posix clang libclang-rt-14-dev
  googletest wine wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORL_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

echo "== Windows build, tests under Wine"
QUORL_JOBS=$jobs bash tools/windows_tests.sh build-windows-tests
echo "Windows build: build-windows-tests/quorl.exe"

echo "== fuzzing, ${QUORL_FUZZ_SECONDS:-60} s a target"
bash tools/fuzz.sh "${QUORL_FUZZ_SECONDS:-60}"
