#!/usr/bin/env bash
# Makes the Windows release: quorl.exe and quorl-view.exe (built here with
# mingw-w64, each one self-contained file), README.txt (the modders' part of
# README.md with Windows line ends, see tools/release_readme.py) and the
# example folder, in BUILD/quorl-VERSION-windows-x64.zip.
#
#   tools/make_release_zip.sh [BUILD [PNG]]
#
# BUILD is build-windows-release unless given; PNG the folder of libpng and
# zlib for mingw (tools/windows_png.sh makes them there when missing),
# build-windows-png unless given. Needs git, cmake, g++-mingw-w64-x86-64-posix,
# dpkg-dev (for the libpng sources) and python3.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-windows-release}
png=$(realpath -m "${2:-build-windows-png}")
version=$(sed -n 's/^project(quorl VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=quorl-$version-windows-x64

bash tools/windows_png.sh "$png"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORL_TESTS=OFF -DQUORL_WINDOWS_PNG="$png" >/dev/null
cmake --build "$build" -j "${QUORL_JOBS:-$(nproc)}" --target quorl quorl-view
for program in quorl quorl-view; do
  bash tools/windows_imports.sh "$build/$program.exe"
done

rm -f "$build/$name.zip"
python3 - "$build/$name.zip" "$name" "$build" <<'PY'
import os, subprocess, sys, zipfile
sys.path.insert(0, "tools")
from release_readme import modders_text

archive, top, build = sys.argv[1:4]
# The example folder as the repository holds it, without what a run of
# the tool wrote there.
example = subprocess.run(["git", "ls-files", "-z", "example"], check=True, capture_output=True, text=True).stdout
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    for program in ("quorl.exe", "quorl-view.exe"):
        z.write(os.path.join(build, program), f"{top}/{program}")
    with open("README.md", encoding="utf-8") as f:
        z.writestr(f"{top}/README.txt", modders_text(f.read()).encode("utf-8"))
    for path in example.split("\0"):
        if path and not os.path.basename(path).startswith("."):
            z.write(path, f"{top}/{path}")
PY
echo "release: $build/$name.zip"
