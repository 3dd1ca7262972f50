#!/usr/bin/env bash
# Makes the Windows release: quorl.exe, quorl-view.exe and quorl-palette.exe (built here with
# the windows-release preset: mingw-w64, stripped, each one self-contained
# file), README.txt (the modders' part of README.md as plain Windows text,
# see tools/release_readme.py), LICENSE.txt (the project's licence with
# those of libpng and zlib, which quorl-view.exe and quorl-palette.exe link in) and the example
# folder, in BUILD/quorl-VERSION-windows-x64.zip. VERSION is the project's
# (CMakeLists.txt). Every file in the zip unpacks readable (0644).
#
#   tools/make_release_zip.sh [BUILD [PNG]]
#
# BUILD is build-windows-release unless given; PNG the folder of libpng and
# zlib for mingw (tools/windows_png.sh makes them there when missing),
# build-windows-png unless given. Installs the Debian packages it needs
# when run as root, and otherwise stops at once naming the missing ones.
# Honours QUORL_JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/configure.sh

# dpkg-dev unpacks the sources of libpng and zlib; binutils' objdump
# checks what the programs import.
need_packages cmake g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev python3 git

build=${1:-build-windows-release}
png=$(realpath -m "${2:-build-windows-png}")

bash tools/windows_png.sh "$png"
configure_preset windows-release "$build" -DQUORL_WINDOWS_PNG="$png"
build_targets "$build" quorl quorl-view quorl-palette
for program in quorl quorl-view quorl-palette; do
  bash tools/windows_imports.sh "$build/$program.exe"
done

name=quorl-$(cat "$build/generated/version.txt")-windows-x64
rm -f "$build/$name.zip"
python3 tools/release_zip.py "$build/$name.zip" "$build" "$png/licences"
echo "release: $build/$name.zip"
