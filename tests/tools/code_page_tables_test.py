#!/usr/bin/env python3
"""tools/make_code_page_tables.py --check: it passes the file the script
makes, and fails one with a single unit edited by hand, naming the line."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                      os.pardir, "tools", "make_code_page_tables.py")


def run(*arguments):
    return subprocess.run([sys.executable, SCRIPT, *arguments],
                          capture_output=True, text=True)


class CheckMode(unittest.TestCase):
    def test_a_made_file_passes_and_a_hand_edited_one_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "tables.h")
            self.assertEqual(run("--output", path).returncode, 0)
            self.assertEqual(run("--check", "--output", path).returncode, 0)
            with open(path) as f:
                text = f.read()
            # The euro sign of CP1252, byte 0x80, moved to U+20AD.
            line = "// CP1252\n     {/* 80 */ 0x20AC,"
            self.assertEqual(text.count(line), 1)
            with open(path, "w") as f:
                f.write(text.replace(line, line.replace("20AC", "20AD")))
            result = run("--check", "--output", path)
            self.assertEqual(result.returncode, 1)
            self.assertIn("-     {/* 80 */ 0x20AD,", result.stdout)
            self.assertIn("+     {/* 80 */ 0x20AC,", result.stdout)

    def test_a_missing_file_fails(self):
        result = run("--check", "--output", "/nonexistent/tables.h")
        self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    unittest.main()
