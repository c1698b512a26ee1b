#!/usr/bin/env python3
"""Writes the program's own message texts as a Windows resource script.

The texts and their ids live in one table in the run-time's source
(kMessageTexts in src/runtime/message_texts.cc, entries of the form
{id, u"text"}). The Windows program carries the same texts as string
resources, so that it is an ordinary resource module like its language files;
this script turns the table into that resource script, at every build.

    make_messages_rc.py TABLE_SOURCE OUTPUT_RC
"""
import re
import sys

ENTRY = re.compile(r'\{\s*(\d+)\s*,\s*u"((?:[^"\\]|\\.)*)"\s*\}')
TABLE = re.compile(r"kMessageTexts\[\]\s*=\s*\{(.*?)\n\};", re.S)

SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"',
                  "'": "'", "?": "?", "0": "\0"}


def unescape(literal):
    """The characters of a C++ u"" literal's body."""
    out = []
    i = 0
    while i < len(literal):
        c = literal[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        kind = literal[i + 1]
        if kind in "uU":
            digits = 4 if kind == "u" else 8
            out.append(chr(int(literal[i + 2:i + 2 + digits], 16)))
            i += 2 + digits
        elif kind == "x":
            match = re.match(r"[0-9A-Fa-f]+", literal[i + 2:])
            out.append(chr(int(match.group(0), 16)))
            i += 2 + len(match.group(0))
        elif kind in SIMPLE_ESCAPES:
            out.append(SIMPLE_ESCAPES[kind])
            i += 2
        else:
            raise ValueError(f"escape \\{kind} in {literal!r}")
    return "".join(out)


def rc_literal(text):
    """A wide string literal of a resource script holding exactly text."""
    out = []
    for c in text:
        code = ord(c)
        if c == '"':
            out.append('""')
        elif c == "\\":
            out.append("\\\\")
        elif 0x20 <= code < 0x7F:
            out.append(c)
        elif code > 0xFFFF:
            code -= 0x10000
            out.append("\\x%04x\\x%04x" % (0xD800 + (code >> 10),
                                           0xDC00 + (code & 0x3FF)))
        else:
            out.append("\\x%04x" % code)
    return 'L"' + "".join(out) + '"'


def read_table(source):
    table = TABLE.search(source)
    if not table:
        raise ValueError("no kMessageTexts table")
    entries = [(int(i), unescape(t)) for i, t in ENTRY.findall(table.group(1))]
    ids = [i for i, _ in entries]
    if not entries or len(set(ids)) != len(ids) or max(ids) > 0xFFFF:
        raise ValueError("the table's ids are not distinct 16-bit ids")
    # Every entry line must have been understood: a line the pattern missed
    # would silently leave a text out.
    lines = [l for l in table.group(1).splitlines() if "{" in l]
    if len(lines) != len(entries):
        raise ValueError("an entry of the table is not of the form {id, u\"\"}")
    return entries


def main():
    source_path, output_path = sys.argv[1:3]
    with open(source_path, encoding="utf-8") as f:
        entries = read_table(f.read())
    lines = ["// Made from src/runtime/message_texts.cc by "
             "tools/make_messages_rc.py.",
             "LANGUAGE 0x09, 0x01  // English (United States)",
             "STRINGTABLE", "BEGIN"]
    for text_id, text in sorted(entries):
        lines.append(f"  {text_id}, {rc_literal(text)}")
    lines.append("END")
    with open(output_path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
