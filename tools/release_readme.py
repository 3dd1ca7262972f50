#!/usr/bin/env python3
"""The README.txt of the Windows release: the modders' part of README.md
(what lies between its two "modders' part" comment markers), with Windows
line ends. Nothing about building from source goes in.

    tools/release_readme.py [README.md]     writes the text to standard output
"""
import sys

START = "<!-- modders' part: start"
END = "<!-- modders' part: end"


def modders_text(markdown: str) -> str:
    lines = markdown.replace("\r\n", "\n").split("\n")
    starts = [i for i, line in enumerate(lines) if line.startswith(START)]
    ends = [i for i, line in enumerate(lines) if line.startswith(END)]
    if len(starts) != 1 or len(ends) != 1 or starts[0] > ends[0]:
        raise ValueError("README.md must hold one start and one end marker of the modders' part, in that order")
    title = [line for line in lines[: starts[0]] if line.strip()]
    body = lines[starts[0] + 1 : ends[0]]
    text = "\n".join(title + body).rstrip("\n") + "\n"
    if "apt-get" in text:
        raise ValueError("the modders' part names apt-get: set-up commands belong after it")
    return text.replace("\n", "\r\n")


if __name__ == "__main__":
    with open(sys.argv[1] if len(sys.argv) > 1 else "README.md", encoding="utf-8") as f:
        sys.stdout.buffer.write(modders_text(f.read()).encode("utf-8"))
