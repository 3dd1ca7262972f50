#!/usr/bin/env bash
# Builds zlib and libpng for the Windows cross-build (mingw-w64) from
# Debian's own source packages, which Debian does not ship built for
# mingw. quorl-view needs them; pass the folder to CMake as
# -DQUORL_WINDOWS_PNG=FOLDER. Their licence texts, taken from the same
# sources, go to FOLDER/licences (zlib.txt, libpng.txt): the release zip
# carries them, as quorl-view.exe links both in. Does nothing when FOLDER
# already holds the libraries and the licences.
#
#   tools/windows_png.sh [FOLDER]      default: build-windows-png
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/configure.sh

prefix=$(realpath -m "${1:-build-windows-png}")
if [ -f "$prefix/lib/libpng.a" ] && [ -f "$prefix/lib/libz.a" ] &&
   [ -f "$prefix/licences/zlib.txt" ] && [ -f "$prefix/licences/libpng.txt" ]; then
  echo "libpng and zlib for mingw: $prefix"
  exit 0
fi
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
cc=x86_64-w64-mingw32-gcc-posix
work="$prefix/work"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$prefix/lib" "$prefix/include" "$prefix/licences"

# A private source list, so the machine's own apt set-up stays as it is.
echo "deb-src http://deb.debian.org/debian bookworm main" >"$work/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -qq update
(cd "$work" && apt-get "${apt_options[@]}" -qq source zlib libpng1.6 >/dev/null)

cross=(-Wno-dev -Wno-deprecated -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_C_COMPILER="$cc" -DCMAKE_BUILD_TYPE=Release)

# zlib: the static library only (Debian's source leaves out the Windows
# resource file the shared one wants).
zlib_src=$(find "$work" -maxdepth 1 -type d -name 'zlib-*' | head -n 1)
cmake -S "$zlib_src" -B "$work/zlib-build" "${cross[@]}" >/dev/null
cmake --build "$work/zlib-build" --target zlibstatic -j "$QUORL_JOBS" >/dev/null
cp "$work/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$zlib_src/zlib.h" "$work/zlib-build/zconf.h" "$prefix/include/"

png_src=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
cmake -S "$png_src" -B "$work/png-build" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >/dev/null
cmake --build "$work/png-build" -j "$QUORL_JOBS" >/dev/null
cmake --install "$work/png-build" >/dev/null

# Both state their licence in a LICENSE file of their sources.
cp "$zlib_src/LICENSE" "$prefix/licences/zlib.txt"
cp "$png_src/LICENSE" "$prefix/licences/libpng.txt"
rm -rf "$work"
echo "libpng and zlib for mingw: $prefix"
