#!/usr/bin/env python3
"""tools/make_powers_of_ten.py: its rounding on integers where ties to even
decides, its own check of an entry, and --check, which passes the file the
script makes and fails one with a single digit edited by hand, naming the
line."""

import importlib.util
import os
import unittest

import check_mode

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                      os.pardir, "tools", "make_powers_of_ten.py")

spec = importlib.util.spec_from_file_location("make_powers_of_ten", SCRIPT)
tool = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tool)


class RoundingTest(unittest.TestCase):
    def test_integers_round_to_nearest_ties_to_even(self):
        top = 1 << 63
        cases = [
            (1, (16383, top)),
            (2**64 - 1, (16383 + 63, 2**64 - 1)),              # exact
            (2**64 + 1, (16383 + 64, top)),                    # tie, even
            (2**64 + 3, (16383 + 64, top + 2)),                # tie, odd up
            (2**65 + 5, (16383 + 65, top + 1)),                # below half
            (2**65 + 7, (16383 + 65, top + 2)),                # above half
            (2**65 - 1, (16383 + 65, top)),                    # carries over
            (10**28, (0x405C, 0x813F3978F8940984)),
            (10**4608, (0x7BCA, 0xAE3511626ED559F0)),
        ]
        for n, expected in cases:
            with self.subTest(n=hex(n)):
                self.assertEqual(tool.to_extended(n), expected)

    def test_the_check_rejects_a_neighbour_of_the_nearest(self):
        exponent, significand = tool.to_extended(10**30)
        tool.check_entry(30, exponent, significand)
        for wrong in (significand - 1, significand + 1):
            with self.assertRaises(ValueError):
                tool.check_entry(30, exponent, wrong)
        # 10^0 is 2^63 at the bottom of its binade: the neighbour below is in
        # the binade below.
        tool.check_entry(0, *tool.to_extended(1))
        with self.assertRaises(ValueError):
            tool.check_entry(0, 16383 - 1, 2**64 - 1)


class CheckModeTest(unittest.TestCase):
    def test_a_made_file_passes_and_a_hand_edited_one_fails(self):
        # The last bit of 10^29.
        entry = "Extended(0x405F, 0xA18F07D736B90BE5),  // 10^29"
        check_mode.assert_check_catches_hand_edit(
            self, SCRIPT, "table.inc", entry, entry.replace("BE5", "BE4"))

    def test_a_missing_file_fails(self):
        result = check_mode.run(SCRIPT, "--check", "--output",
                                "/nonexistent/table.inc")
        self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    unittest.main()
