#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal
# build, the same suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# the Windows cross-build (so the Windows platform layer always compiles)
# and a minute of each fuzz target. Run from anywhere, as root on Debian.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev g++-mingw-w64-x86-64-posix clang libclang-rt-14-dev)
# quorl-view: libpng, JSON for talking to the browser its page is checked
# in, and dpkg-dev to unpack the sources of the Windows libpng and zlib.
packages+=(libpng-dev nlohmann-json3-dev chromium dpkg-dev)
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
test -x build/quorl-view
(cd build && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORL_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

echo "== Windows cross-build"
bash tools/windows_png.sh build-windows-png
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORL_TESTS=OFF -DQUORL_WINDOWS_PNG="$PWD/build-windows-png" >/dev/null
cmake --build build-windows -j "$jobs"
test -f build-windows/quorl.exe
test -f build-windows/quorl-view.exe
echo "Windows build: build-windows/quorl.exe build-windows/quorl-view.exe"

echo "== fuzzing, ${QUORL_FUZZ_SECONDS:-60} s a target"
bash tools/fuzz.sh "${QUORL_FUZZ_SECONDS:-60}"
