#!/usr/bin/env python3
"""Packs the Windows release zip (tools/make_release_zip.sh builds the
programs first; tools/check_release_zip.py checks the result).

    tools/release_zip.py ZIP BUILD LICENCES

ZIP is BUILD/quorl-VERSION-windows-x64.zip; its one top folder is named
like it. BUILD holds the three programs, LICENCES the licence
texts of the libraries linked into quorl-view.exe and quorl-palette.exe (zlib.txt, libpng.txt, as
tools/windows_png.sh leaves them).
"""
import os
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from release_readme import BOM, modders_text  # noqa: E402

PROGRAMS = ("quorl.exe", "quorl-view.exe", "quorl-palette.exe")
# The libraries linked into quorl-view.exe and quorl-palette.exe, as
# LICENSE.txt names them.
LIBRARIES = (("libpng", "libpng.txt"), ("zlib", "zlib.txt"))
LINKED_INTO = "quorl-view.exe and quorl-palette.exe"
# Every file unpacks as a plain file its owner may write and all may read.
FILE_MODE = 0o100644


def example_files():
    """The example folder as the repository holds it, without what a run of
    the tool wrote there."""
    listed = subprocess.run(["git", "ls-files", "-z", "example"], check=True, capture_output=True,
                            text=True).stdout
    return [p for p in listed.split("\0") if p and not os.path.basename(p).startswith(".")]


def section(title, text):
    return f"{title}\n{'=' * len(title)}\n\n{text.strip()}\n"


def licence_text(licences):
    """LICENSE.txt: the project's licence, then those of the libraries
    quorl-view.exe links in, as Notepad shows them well (BOM, CR LF)."""
    with open("LICENSE", encoding="utf-8") as f:
        parts = [section("Quorl", f.read())]
    for name, file in LIBRARIES:
        with open(os.path.join(licences, file), encoding="utf-8") as f:
            parts.append(section(f"{name} (linked into {LINKED_INTO})", f.read()))
    return BOM + "\n".join(parts).replace("\r\n", "\n").replace("\n", "\r\n")


def add(z, name, data):
    info = zipfile.ZipInfo(name, date_time=time.localtime()[:6])
    info.create_system = 3  # the mode below is a Unix one
    info.external_attr = FILE_MODE << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(info, data)


def main():
    archive, build, licences = sys.argv[1:4]
    top = os.path.basename(archive)[: -len(".zip")]
    with zipfile.ZipFile(archive, "w") as z:
        for program in PROGRAMS:
            with open(os.path.join(build, program), "rb") as f:
                add(z, f"{top}/{program}", f.read())
        with open("README.md", encoding="utf-8") as f:
            add(z, f"{top}/README.txt", modders_text(f.read()).encode("utf-8"))
        add(z, f"{top}/LICENSE.txt", licence_text(licences).encode("utf-8"))
        for path in example_files():
            with open(path, "rb") as f:
                add(z, f"{top}/{path}", f.read())


if __name__ == "__main__":
    main()
