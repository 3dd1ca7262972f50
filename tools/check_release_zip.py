#!/usr/bin/env python3
"""Fails unless a release zip holds what a modder is promised: both Windows
programs, README.txt made from the current README.md (its modders' part,
CR LF line ends, no set-up commands), and the example folder as the
repository holds it, all in one top folder, and nothing else.

    tools/check_release_zip.py ZIP
"""
import os
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from release_readme import modders_text  # noqa: E402


def fail(message):
    sys.exit(f"release zip: {message}")


archive = sys.argv[1]
top = os.path.basename(archive)[: -len(".zip")]
example = subprocess.run(["git", "ls-files", "-z", "example"], check=True, capture_output=True, text=True).stdout
expected = {f"{top}/quorl.exe", f"{top}/quorl-view.exe", f"{top}/README.txt"}
expected |= {f"{top}/{p}" for p in example.split("\0") if p and not os.path.basename(p).startswith(".")}
with zipfile.ZipFile(archive) as z:
    names = set(z.namelist())
    if names != expected:
        fail(f"missing {sorted(expected - names)}, unexpected {sorted(names - expected)}")
    for program in ("quorl.exe", "quorl-view.exe"):
        if z.read(f"{top}/{program}")[:2] != b"MZ":
            fail(f"{program} is not a Windows program")
    readme = z.read(f"{top}/README.txt")
    for p in example.split("\0"):
        if p and not os.path.basename(p).startswith(".") and z.read(f"{top}/{p}") != open(p, "rb").read():
            fail(f"{p} differs from the repository's")
text = readme.decode("utf-8")
if text.replace("\r\n", "") .count("\n") or text.count("\r") != text.count("\r\n") or not text.endswith("\r\n"):
    fail("README.txt must end every line with CR LF")
for word in ("apt-get", "<!--", "## Building from source", "cmake ", "tools/check.sh"):
    if word in text:
        fail(f"README.txt holds {word!r}, which belongs to the developers' part")
for word in ("quorl-view.exe", "quorl.exe Meadow Swamp", "In scripts"):
    if word not in text:
        fail(f"README.txt lacks {word!r}")
with open("README.md", encoding="utf-8") as f:
    if text != modders_text(f.read()):
        fail("README.txt is not the modders' part of the current README.md")
print(f"release zip: {len(names)} files, as promised")
