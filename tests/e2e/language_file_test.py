#!/usr/bin/env python3
"""The real program with a language file beside it: the messages come from
the file and reach standard output in the locale's code page.

    language_file_test.py PROGRAM CZECH_DLL
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
CZECH_DLL = None
PROMPT = b"Zadej 2 cisla: "
CZECH_LINE = "EInOutError: Neplatný číselný vstup\r\n"


class LanguageFile(unittest.TestCase):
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
        return subprocess.run([self.program], input=stdin,
                              capture_output=True, env=environment,
                              timeout=30)

    def install(self, extension):
        shutil.copy(CZECH_DLL, os.path.join(self.folder,
                                            "nejvetsi." + extension))

    def test_messages_in_the_locales_code_page(self):
        self.install("CSY")
        for language, encoding in (("cs_CZ.UTF-8", "utf-8"),
                                   ("cs_CZ.ISO-8859-2", "iso-8859-2")):
            result = self.run_program(language, b"abc 4\n")
            self.assertEqual(result.stdout,
                             PROMPT + CZECH_LINE.encode(encoding), language)
            self.assertEqual(result.returncode, 0)

    def test_a_text_the_file_lacks_stays_the_programs_own(self):
        self.install("CSY")
        result = self.run_program("cs_CZ.UTF-8", b"1e400 2\n")
        self.assertEqual(result.stdout,
                         PROMPT + b"EOverflow: Floating point overflow\r\n")

    def test_the_report_on_standard_error_is_translated_too(self):
        self.install("CS")  # the two-letter name, as no three-letter file
        result = self.run_program("cs_CZ.UTF-8", b"abc 1e400\n")
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr.decode("utf-8"),
                         r"^Výjimka EInOutError v modulu nejvetsi\.bin na "
                         r"[0-9A-F]{16}\.\r\nNeplatný číselný vstup\.\r\n\r\n$")

    def test_without_a_file_for_the_language_the_texts_are_english(self):
        self.install("CSY")
        result = self.run_program("de_DE.UTF-8", b"abc 4\n")
        self.assertEqual(result.stdout,
                         PROMPT + b"EInOutError: Invalid numeric input\r\n")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    CZECH_DLL = sys.argv.pop(1)
    unittest.main()
