#!/usr/bin/env python3
"""Makes the tables of the single-byte code pages that the POSIX backend
converts text into: for each, the UTF-16 unit that each byte 0x80..0xFF
stands for. The lower half of every one of them is ASCII (checked here), so
the tables hold only the upper one.

The source is Python's own codecs, which carry the mapping files of the
Unicode consortium (the ISO 8859 parts) and of Microsoft (the Windows code
pages, as Unicode publishes them).

    tools/make_code_page_tables.py [--output FILE]   writes the table source
    tools/make_code_page_tables.py --check [--output FILE]

With --check nothing is written: the exit code is 1, with a note, when the
file differs from what the script would make. FILE is
src/platform/posix/code_page_tables.h unless given.
"""
import codecs
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_source  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, os.pardir, "src", "platform",
                                      "posix", "code_page_tables.h"))
SCRIPT = "tools/make_code_page_tables.py"

# The code pages, by their Windows numbers, with their usual names and
# Python's codec for each. ISO 8859 has no part 12.
CODE_PAGES = (
    [(28590 + part, "ISO-8859-%d" % part, "iso8859_%d" % part)
     for part in range(1, 17) if part != 12] +
    [(number, "CP%d" % number, "cp%d" % number)
     for number in range(1250, 1259)])

UNITS_PER_LINE = 8


def upper_half(codec):
    """The unit of each byte 0x80..0xFF in codec, None for a byte that
    stands for no character."""
    for byte in range(0x80):
        if bytes([byte]).decode(codec) != chr(byte):
            raise ValueError("%s: byte 0x%02X is not ASCII" % (codec, byte))
    units = []
    for byte in range(0x80, 0x100):
        try:
            text = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            units.append(None)
            continue
        unit = ord(text)
        # The encoder takes a unit below 0x80 as ASCII and needs one byte for
        # each unit of the half.
        if len(text) != 1 or not 0x80 <= unit <= 0xFFFF:
            raise ValueError("%s: byte 0x%02X stands for %r" %
                             (codec, byte, text))
        if unit in units:
            raise ValueError("%s: U+%04X twice" % (codec, unit))
        units.append(unit)
    return units


def table_source():
    lines = [
        "// Made by %s from Python's codecs; do not edit:" % SCRIPT,
        "// run the script again. Checked against iconv by the tests.",
        "//",
        "// The single-byte code pages: the UTF-16 unit that each byte",
        "// 0x80..0xFF stands for, kNone where the byte stands for no",
        "// character. Bytes 0x00..0x7F are ASCII in every one of them.",
        "#ifndef NEJVETSI_PLATFORM_POSIX_CODE_PAGE_TABLES_H_",
        "#define NEJVETSI_PLATFORM_POSIX_CODE_PAGE_TABLES_H_",
        "",
        "#include <cstdint>",
        "",
        "namespace nejvetsi::platform::posix {",
        "",
        "struct SingleByteCodePage {",
        "  uint32_t code_page;",
        "  char16_t upper_half[128];  // bytes 0x80..0xFF",
        "};",
        "",
        "// No byte 0x80..0xFF stands for U+0000.",
        "inline constexpr char16_t kNone = 0;",
        "",
        "inline constexpr SingleByteCodePage kSingleByteCodePages[] = {",
    ]
    for code_page, name, codec in CODE_PAGES:
        units = upper_half(codec)
        lines.append("    {%d,  // %s" % (code_page, name))
        for start in range(0, 128, UNITS_PER_LINE):
            cells = ["kNone" if u is None else "0x%04X" % u
                     for u in units[start:start + UNITS_PER_LINE]]
            opening = "{" if start == 0 else " "
            closing = "}}," if start + UNITS_PER_LINE == 128 else ""
            lines.append("     %s/* %02X */ %s%s" %
                         (opening, 0x80 + start, ", ".join(cells),
                          closing if closing else ","))
    lines += [
        "};",
        "",
        "}  // namespace nejvetsi::platform::posix",
        "",
        "#endif  // NEJVETSI_PLATFORM_POSIX_CODE_PAGE_TABLES_H_",
    ]
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(generated_source.main(__doc__.split("\n")[0], SOURCE, SCRIPT,
                                   table_source))
