#!/usr/bin/env bash
# Makes the Windows release: quorl.exe (built here with mingw-w64, one
# self-contained file), the README as text with Windows line ends, and the
# example folder, in build-windows-release/quorl-VERSION-windows-x64.zip.
#
#   tools/make_release_zip.sh
#
# Needs git, cmake, g++-mingw-w64-x86-64-posix and python3.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-windows-release
version=$(sed -n 's/^project(quorl VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=quorl-$version-windows-x64

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORL_TESTS=OFF >/dev/null
cmake --build "$build" -j "${QUORL_JOBS:-$(nproc)}" --target quorl
bash tools/windows_imports.sh "$build/quorl.exe"

python3 - "$build/$name.zip" "$name" "$build/quorl.exe" <<'PY'
import os, subprocess, sys, zipfile

archive, top, exe = sys.argv[1:4]
# The example folder as the repository holds it, without what a run of
# the tool wrote there.
example = subprocess.run(["git", "ls-files", "-z", "example"], check=True, capture_output=True, text=True).stdout
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    z.write(exe, f"{top}/quorl.exe")
    with open("README.md", encoding="utf-8") as f:
        readme = f.read().replace("\r\n", "\n").replace("\n", "\r\n")
    z.writestr(f"{top}/README.txt", readme.encode("utf-8"))
    for path in example.split("\0"):
        if path and not os.path.basename(path).startswith("."):
            z.write(path, f"{top}/{path}")
PY
echo "release: $build/$name.zip"
