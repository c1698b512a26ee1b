#!/usr/bin/env python3
"""The real program with a language file beside it: the messages come from
the file and reach standard output in the locale's code page.

    language_file_test.py PROGRAM CZECH_DLL
"""
import os
import random
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
# A cross build's emulator, which runs the program; empty on a native build.
EMULATOR = shlex.split(os.environ.get("NEJVETSI_EMULATOR", ""))
CZECH_DLL = None
PROMPT = b"Zadej 2 cisla: "
CZECH_LINE = "EInOutError: Neplatný číselný vstup\r\n"
ENGLISH_LINE = b"EInOutError: Invalid numeric input\r\n"
# An address-space limit far below the 8 MB files below, above what the
# program itself needs.
MEMORY_LIMIT_KB = 4000


def resource_file(blocks):
    """A PE32 resource file with these string blocks, {block: up to 16
    texts}: the DOS and PE headers, one section, and the tree type 6 / block
    / language / data."""
    count = len(blocks)
    names = 0x18  # after the root and its one entry
    languages = names + 16 + 8 * count
    entries = languages + 24 * count
    data_start = entries + 16 * count
    tree = struct.pack("<12xHH", 0, 1) + struct.pack("<II", 6,
                                                     0x80000000 | names)
    tree += struct.pack("<12xHH", 0, count)
    for i, block in enumerate(sorted(blocks)):
        tree += struct.pack("<II", block, 0x80000000 | (languages + 24 * i))
    for i in range(count):
        tree += struct.pack("<12xHH", 0, 1)
        tree += struct.pack("<II", 0x405, entries + 16 * i)
    data = b""
    for block in sorted(blocks):
        texts = blocks[block]
        block_data = b"".join(struct.pack("<H", len(t)) + t.encode("utf-16-le")
                              for t in texts)
        tree += struct.pack("<IIII", 0x1000 + data_start + len(data),
                            len(block_data), 0, 0)
        data += block_data
    tree += data
    optional = struct.pack("<H", 0x10B).ljust(92, b"\0")
    optional += struct.pack("<I", 16)
    optional += struct.pack("<8xII", 0, 0)  # export, import
    optional += struct.pack("<II", 0x1000, len(tree))
    optional = optional.ljust(224, b"\0")
    section = b".rsrc\0\0\0" + struct.pack("<IIII16x", len(tree), 0x1000,
                                              len(tree), 0x200)
    headers = b"MZ".ljust(0x3C, b"\0") + struct.pack("<I", 0x40)
    headers += b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 224,
                                        0x2102)
    headers += optional + section
    return headers.ljust(0x200, b"\0") + tree


def address_digits(program):
    """Hexadecimal digits of an address: 8 for a 32-bit ELF program (class
    byte 1), 16 for a 64-bit one."""
    with open(program, "rb") as f:
        return 8 if f.read(5)[4] == 1 else 16


class Fixture(unittest.TestCase):
    """A copy of the program in a folder of its own."""

    def setUp(self):
        if not os.path.exists(CZECH_DLL):
            self.skipTest("no resource DLL built (mingw-w64 binutils missing)")
        self.folder = tempfile.mkdtemp()
        # The Linux program has no extension of its own; the language file
        # replaces one, so the copy gets one.
        self.program = os.path.join(self.folder, "nejvetsi.bin")
        shutil.copy(PROGRAM, self.program)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def run_program(self, language, stdin):
        environment = {"PATH": os.environ.get("PATH", ""), "LANG": language,
                       "HOME": self.folder}
        return subprocess.run(EMULATOR + [self.program], input=stdin,
                              capture_output=True, env=environment,
                              timeout=30)

    def run_limited(self, language, stdin):
        """The program under an address-space limit."""
        environment = {"PATH": os.environ.get("PATH", ""), "LANG": language,
                       "HOME": self.folder}
        return subprocess.run(
            ["bash", "-c", 'ulimit -v %d && exec "$0"' % MEMORY_LIMIT_KB,
             self.program], input=stdin, capture_output=True,
            env=environment, timeout=30)

    def place(self, extension, contents):
        with open(os.path.join(self.folder, "nejvetsi." + extension),
                  "wb") as file:
            file.write(contents)

    def install(self, extension):
        shutil.copy(CZECH_DLL, os.path.join(self.folder,
                                            "nejvetsi." + extension))



class LanguageFile(Fixture):
    def check_messages_in(self, language, encoding):
        self.install("CSY")
        result = self.run_program(language, b"abc 4\n")
        self.assertEqual(result.stdout,
                         PROMPT + CZECH_LINE.encode(encoding), language)
        self.assertEqual(result.returncode, 0)

    def test_messages_in_the_locales_code_page(self):
        self.check_messages_in("cs_CZ.UTF-8", "utf-8")

    def test_messages_in_a_single_byte_code_page(self):
        self.check_messages_in("cs_CZ.ISO-8859-2", "iso-8859-2")

    def test_a_text_the_file_lacks_stays_the_programs_own(self):
        self.install("CSY")
        result = self.run_program("cs_CZ.UTF-8", b"1e400 2\n")
        self.assertEqual(result.stdout,
                         PROMPT + b"EOverflow: Floating point overflow\r\n")

    def test_the_report_on_standard_error_is_translated_too(self):
        self.install("CS")  # the two-letter name, as no three-letter file
        result = self.run_program("cs_CZ.UTF-8", b"abc 1e400\n")
        self.assertEqual(result.returncode, 1)
        address = "[0-9A-F]{%d}" % address_digits(PROGRAM)
        self.assertRegex(result.stderr.decode("utf-8"),
                         r"^Výjimka EInOutError v modulu nejvetsi\.bin na " +
                         address +
                         r"\.\r\nNeplatný číselný vstup\.\r\n\r\n$")

    def test_without_a_file_for_the_language_the_texts_are_english(self):
        self.install("CSY")
        result = self.run_program("de_DE.UTF-8", b"abc 4\n")
        self.assertEqual(result.stdout,
                         PROMPT + b"EInOutError: Invalid numeric input\r\n")



class UnderAMemoryLimit(Fixture):
    """Run on its own, so that a build the limit does not suit (a sanitizer
    one) reports the cases skipped."""

    def setUp(self):
        super().setUp()
        if EMULATOR:
            self.skipTest("the program runs under an emulator, which needs "
                          "more address space than the limit")
        if shutil.which("bash") is None:
            self.skipTest("no bash for ulimit")
        result = self.run_limited("C", b"3 4.5\n\n")
        if result.returncode != 0:
            self.skipTest("the program does not run under ulimit -v %d (a "
                          "sanitizer build?)" % MEMORY_LIMIT_KB)

    def test_a_large_file_that_is_no_resource_file_is_passed_over(self):
        noise = random.Random(9).randbytes(8 * 1024 * 1024)
        for name, contents in (("random", noise),
                               ("MZ and random", b"MZ" + noise[2:])):
            self.place("CSY", contents)
            result = self.run_limited("cs_CZ.UTF-8", b"abc 4\n")
            self.assertEqual(result.stdout, PROMPT + ENGLISH_LINE, name)
            self.assertEqual(result.returncode, 0, name)

    def test_only_the_parts_of_a_resource_file_it_needs_are_read(self):
        with open(CZECH_DLL, "rb") as file:
            czech = file.read()
        # Bytes after the sections are no part of the image.
        self.place("CSY", czech + random.Random(9).randbytes(8 << 20))
        result = self.run_limited("cs_CZ.UTF-8", b"abc 4\n")
        self.assertEqual(result.stdout,
                         PROMPT + CZECH_LINE.encode("utf-8"))

    def test_texts_without_memory_for_them_stay_the_programs_own(self):
        # 65527 is the 8th text of block 4096. Blocks 1 and 2, which hold no
        # message, fill 4 MB, more than the limit leaves.
        full = ["x" * 0xFFFF] * 16
        self.place("CSY", resource_file(
            {1: full, 2: full, 4096: [""] * 7 + ["Neplatný vstup"]}))
        result = self.run_program("cs_CZ.UTF-8", b"abc 4\n")
        self.assertEqual(result.stdout, PROMPT +
                         "EInOutError: Neplatný vstup\r\n".encode("utf-8"))
        result = self.run_limited("cs_CZ.UTF-8", b"abc 4\n")
        self.assertEqual(result.stdout, PROMPT + ENGLISH_LINE)
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    CZECH_DLL = sys.argv.pop(1)
    unittest.main(verbosity=2)
