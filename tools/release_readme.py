#!/usr/bin/env python3
"""The README.txt of the Windows release, made from the modders' part of
README.md (everything before its one comment line that says where the
release's README.txt ends) as plain text that Notepad shows well:

- UTF-8 with a byte-order mark, CR LF line ends, at most 78 columns;
- headings underlined (= for the title, - for a section);
- paragraphs and list items ("- " or "1. ") wrapped again; inline code loses its
  backticks (and is quoted when it holds a space), a link keeps its text;
- a table becomes aligned text when it has two columns and the first is
  narrow, and a list otherwise: each row's first cell, its other cells
  indented below it (named by their column when there are more than two);
- code blocks stay as they are, indented by four spaces;
- what lies between a pair of "README.txt leaves out" markers is left
  out: the Linux paragraphs, and what points to files that are not in
  the zip.

Nothing about building from source goes in.

    tools/release_readme.py [README.md]     writes the text to standard output
"""
import re
import sys
import unicodedata

END = "<!-- The release's README.txt is everything above this line"
LEAVE_OUT_START = "<!-- README.txt leaves out: start"
LEAVE_OUT_END = "<!-- README.txt leaves out: end"
WIDTH = 78
NUMBERED = re.compile(r"[0-9]+\. ")
BOM = "\ufeff"


def columns(text: str) -> int:
    """How many columns the text takes on a console (wide signs take two)."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 0 if unicodedata.combining(c) else 1
               for c in text)


def plain(text: str) -> str:
    """Inline Markdown as plain text: links keep their text, code spans
    lose their backticks and are quoted when they hold a space."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)

    def code(m):
        # Console text and commands are quoted; names of files and the like
        # stand as they are.
        inner = m.group(1)
        before = text[m.start() - 1] if m.start() > 0 else ""
        if (" " in inner.strip() or inner.endswith(".") or len(inner) == 1) and before not in ('"', "'"):
            return f'"{inner}"'
        return inner
    return re.sub(r"`([^`]*)`", code, text)


def wrap(text: str, first: str = "", rest: str = "") -> list:
    """Words of text filled into lines of at most WIDTH columns, the first
    line led by first, the others by rest."""
    lines, line = [], first
    for word in text.split():
        lead = first if not lines else rest
        if line != lead and columns(line) + 1 + columns(word) > WIDTH:
            lines.append(line)
            line = rest + word
        else:
            line = line + word if line == lead else line + " " + word
    lines.append(line)
    return lines


def table_cells(row: str) -> list:
    return [plain(cell.strip()) for cell in row.strip().strip("|").split("|")]


def table_text(rows: list) -> list:
    header = table_cells(rows[0])
    body = [table_cells(r) for r in rows[2:]]  # rows[1] is the alignment row
    narrow = max(columns(c) for c in [header[0]] + [r[0] for r in body])
    if len(header) == 2 and narrow <= 12:
        # Aligned text: the first column padded, the second wrapped beside it.
        pad = narrow + 2
        out = [header[0] + " " * (pad - columns(header[0])) + header[1],
               "-" * columns(header[0]) + " " * (pad - columns(header[0])) + "-" * columns(header[1])]
        for first, second in body:
            out += wrap(second, first + " " * (pad - columns(first)), " " * pad)
        return out
    out = []
    for cells in body:
        if out:
            out.append("")
        out += wrap(cells[0])
        for name, cell in zip(header[1:], cells[1:]):
            label = f"{name}: " if len(header) > 2 else ""
            out += wrap(label + cell, "    ", "    ")
    return out


def blocks(lines: list) -> list:
    """The Markdown lines in blocks: runs of lines between blank ones."""
    out, block = [], []
    for line in lines:
        if line.strip():
            block.append(line)
        elif block:
            out.append(block)
            block = []
    if block:
        out.append(block)
    return out


def block_text(block: list) -> list:
    first = block[0]
    if first.startswith("#"):
        title = plain(first.lstrip("#").strip())
        return [title, ("=" if first.startswith("# ") else "-") * columns(title)]
    if all(line.startswith("    ") for line in block):
        return block
    if first.startswith("|"):
        return table_text(block)
    if first.startswith("- ") or NUMBERED.match(first):
        # Items, "- " or "1. ", each on its own line, continued beneath.
        items = []
        for line in block:
            numbered = NUMBERED.match(line)
            if line.startswith("- "):
                items.append(("- ", line[2:]))
            elif numbered:
                items.append((numbered.group(0), line[numbered.end():]))
            else:
                items[-1] = (items[-1][0], items[-1][1] + " " + line.strip())
        out = []
        for lead, item in items:
            out += wrap(plain(item), lead, " " * len(lead))
        return out
    return wrap(plain(" ".join(line.strip() for line in block)))


def without_left_out(lines: list) -> list:
    kept, leaving = [], False
    for line in lines:
        if line.startswith(LEAVE_OUT_START):
            if leaving:
                raise ValueError("README.md: a \"README.txt leaves out\" start marker inside another")
            leaving = True
        elif line.startswith(LEAVE_OUT_END):
            if not leaving:
                raise ValueError("README.md: a \"README.txt leaves out\" end marker without its start")
            leaving = False
        elif not leaving:
            kept.append(line)
    if leaving:
        raise ValueError("README.md: a \"README.txt leaves out\" start marker without its end")
    return kept


def modders_text(markdown: str) -> str:
    """README.txt's text (with its byte-order mark and CR LF line ends)."""
    lines = markdown.replace("\r\n", "\n").split("\n")
    ends = [i for i, line in enumerate(lines) if line.startswith(END)]
    if len(ends) != 1:
        raise ValueError("README.md must hold one line where the modders' part ends")
    body = without_left_out(lines[: ends[0]])
    if any(line.lstrip().startswith("<!--") for line in body):
        raise ValueError("README.md: a comment in the modders' part that is no marker")
    out = []
    for block in blocks(body):
        if out:
            out.append("")
        out += block_text(block)
    text = "\n".join(line.rstrip() for line in out) + "\n"
    if "apt-get" in text:
        raise ValueError("the modders' part names apt-get: set-up commands belong after it")
    return BOM + text.replace("\n", "\r\n")


if __name__ == "__main__":
    with open(sys.argv[1] if len(sys.argv) > 1 else "README.md", encoding="utf-8") as f:
        sys.stdout.buffer.write(modders_text(f.read()).encode("utf-8"))
