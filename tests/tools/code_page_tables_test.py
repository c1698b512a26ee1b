#!/usr/bin/env python3
"""tools/make_code_page_tables.py --check: it passes the file the script
makes, and fails one with a single unit edited by hand, naming the line."""

import os
import unittest

import check_mode

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                      os.pardir, "tools", "make_code_page_tables.py")


class CheckMode(unittest.TestCase):
    def test_a_made_file_passes_and_a_hand_edited_one_fails(self):
        # The euro sign of CP1252, byte 0x80, moved to U+20AD.
        line = "// CP1252\n     {/* 80 */ 0x20AC,"
        check_mode.assert_check_catches_hand_edit(
            self, SCRIPT, "tables.h", line, line.replace("20AC", "20AD"))

    def test_a_missing_file_fails(self):
        result = check_mode.run(SCRIPT, "--check", "--output",
                                "/nonexistent/tables.h")
        self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    unittest.main()
