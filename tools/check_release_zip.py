#!/usr/bin/env python3
"""Fails unless a release zip holds what a modder is promised, all in one
top folder named like the zip, and nothing else:

- quorl.exe, quorl-view.exe and quorl-palette.exe, Windows programs
  without symbols or debug information, each carrying the project's version in its version resource
  (0.34a), and quorl.exe in its manifest (0.34.0.0), the version the zip's
  name holds (the banner's v0.34a is made from the same CMake variable,
  and the golden runs check it);
- README.txt made from the current README.md (tools/release_readme.py),
  and plain text that Notepad shows well: UTF-8 with a byte-order mark,
  CR LF, at most 78 columns, headings underlined, no backticks, pipes,
  links or comments, nothing about Linux or building from source, and no
  name of a file of the source that the zip does not hold;
- LICENSE.txt: the project's MIT licence, then the licences of libpng and
  zlib, which quorl-view.exe and quorl-palette.exe link in;
- the example folder as the repository holds it;
- every file unpacking readable (mode 0644).

    tools/check_release_zip.py ZIP
"""
import os
import re
import struct
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from release_readme import BOM, END, WIDTH, columns, modders_text, without_left_out  # noqa: E402
from release_zip import FILE_MODE, LIBRARIES, LINKED_INTO, PROGRAMS, example_files  # noqa: E402


def fail(message):
    sys.exit(f"release zip: {message}")


def project_version():
    """The version CMakeLists.txt gives the project, with its suffix."""
    with open("CMakeLists.txt", encoding="utf-8") as f:
        text = f.read()
    number = re.search(r"^project\(quorl VERSION ([0-9.]+)", text, re.M)
    suffix = re.search(r"^set\(QUORL_VERSION_SUFFIX ([^)\s]*)\)", text, re.M)
    if not number or not suffix:
        fail("CMakeLists.txt names no project version and suffix")
    parts = number.group(1).split(".")
    return number.group(1) + suffix.group(1), ".".join((parts + ["0"] * 4)[:4])


def check_program(name, data, version, quad):
    if data[:2] != b"MZ":
        fail(f"{name} is not a Windows program")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail(f"{name} is not a Windows program")
    sections, _, symbols_at, symbols = struct.unpack_from("<HIII", data, pe + 6)
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    names = [data[table + 40 * i: table + 40 * i + 8].rstrip(b"\0").decode("latin-1") for i in range(sections)]
    # Long section names (the debug ones) live in the symbols' string
    # table and show as "/offset".
    debug = [n for n in names if n.startswith((".debug", "/"))]
    if symbols_at or symbols or debug:
        fail(f"{name} is not stripped: {symbols} symbols, sections {debug}")
    if "ProductVersion\0".encode("utf-16-le") not in data or f"{version}\0".encode("utf-16-le") not in data:
        fail(f"{name} has no version resource of {version}")
    if name == "quorl.exe" and f'version="{quad}"'.encode() not in data:
        fail(f"{name}'s manifest does not say {quad}")


def repository_paths():
    """Every file of the source and every folder holding one."""
    listed = subprocess.run(["git", "ls-files", "-z"], check=True, capture_output=True, text=True).stdout
    paths = set()
    for p in listed.split("\0"):
        while p:
            paths.add(p)
            p = os.path.dirname(p)
    return paths


def check_readme(raw, kept):
    if not raw.startswith(BOM.encode("utf-8")):
        fail("README.txt does not start with a byte-order mark")
    text = raw.decode("utf-8")[1:]
    if text.replace("\r\n", "").count("\n") or text.count("\r") != text.count("\r\n") or not text.endswith("\r\n"):
        fail("README.txt must end every line with CR LF")
    lines = text.split("\r\n")[:-1]
    for number, line in enumerate(lines, 1):
        if columns(line) > WIDTH:
            fail(f"README.txt line {number} is wider than {WIDTH} columns: {line!r}")
    for sign, what in (("`", "a backtick"), ("|", "a pipe"), ("](", "a link"), ("http", "a link"),
                       ("<!--", "a comment"), ("\t", "a tab")):
        if sign in text:
            fail(f"README.txt holds {what} ({sign!r})")
    for word in ("Linux", "POSIX", "/dev/null", "xdg-open", "apt-get", "Building from source", "cmake ",
                 "tools/check.sh", ".md"):
        if word in text:
            fail(f"README.txt holds {word!r}, which has no place in the Windows release")
    # Headings: none left as Markdown, every one underlined to its width.
    with open("README.md", encoding="utf-8") as f:
        markdown = f.read().split("\n")
    end = next(i for i, line in enumerate(markdown) if line.startswith(END))
    headings = [line for line in without_left_out(markdown[:end]) if line.startswith("#")]
    underlined = [a for a, b in zip(lines, lines[1:]) if b and set(b) <= {"=", "-"} and len(b) == columns(a)]
    if len(underlined) != len(headings) or any(line.startswith("#") for line in lines):
        fail(f"README.txt has {len(underlined)} underlined headings for README.md's {len(headings)}")
    # No name of a file or folder of the source that the zip does not hold.
    source = repository_paths()
    for token in set(re.findall(r"[\w.*-]+(?:/[\w.*-]+)+/?|[\w.-]+/", text)):
        path = token.strip("/.")
        if path in source and path not in kept and not any(k.startswith(path + "/") for k in kept):
            fail(f"README.txt points to {token}, which is not in the zip")
    for word in ("quorl-view.exe", "quorl-palette.exe", "quorl.exe Meadow Swamp", "In scripts"):
        if word not in text:
            fail(f"README.txt lacks {word!r}")
    with open("README.md", encoding="utf-8") as f:
        if raw != modders_text(f.read()).encode("utf-8"):
            fail("README.txt is not made from the modders' part of the current README.md")


def check_licence(raw):
    if not raw.startswith(BOM.encode("utf-8")):
        fail("LICENSE.txt does not start with a byte-order mark")
    text = raw.decode("utf-8")[1:]
    if text.replace("\r\n", "").count("\n"):
        fail("LICENSE.txt must end every line with CR LF")
    text = text.replace("\r\n", "\n")
    with open("LICENSE", encoding="utf-8") as f:
        ours = f.read().strip()
    if "MIT License" not in ours or "Copyright (c) 2026 the Quorl contributors" not in ours:
        fail("LICENSE is not the project's MIT licence")
    if not text.startswith(f"Quorl\n=====\n\n{ours}\n"):
        fail("LICENSE.txt does not start with the project's licence (LICENSE)")
    for name, _ in LIBRARIES:
        title = f"{name} (linked into {LINKED_INTO})"
        at = text.find(f"\n{title}\n{'=' * len(title)}\n\n")
        if at < 0 or "Copyright" not in text[at:]:
            fail(f"LICENSE.txt lacks the licence of {name}")


archive = sys.argv[1]
top = os.path.basename(archive)[: -len(".zip")]
version, quad = project_version()
if top != f"quorl-{version}-windows-x64":
    fail(f"named {top}.zip, not quorl-{version}-windows-x64.zip")
example = example_files()
kept = set(PROGRAMS) | {"README.txt", "LICENSE.txt"} | set(example)
expected = {f"{top}/{p}" for p in kept}
with zipfile.ZipFile(archive) as z:
    names = set(z.namelist())
    if names != expected:
        fail(f"missing {sorted(expected - names)}, unexpected {sorted(names - expected)}")
    for info in z.infolist():
        if info.create_system != 3 or info.external_attr >> 16 != FILE_MODE:
            fail(f"{info.filename} does not unpack as a readable file (0644)")
    for program in PROGRAMS:
        check_program(program, z.read(f"{top}/{program}"), version, quad)
    for p in example:
        with open(p, "rb") as f:
            if z.read(f"{top}/{p}") != f.read():
                fail(f"{p} differs from the repository's")
    check_readme(z.read(f"{top}/README.txt"), kept)
    check_licence(z.read(f"{top}/LICENSE.txt"))
print(f"release zip: {len(names)} files, as promised (version {version})")
