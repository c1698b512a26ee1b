#!/usr/bin/env python3
"""The Windows program on a console: wine's console on a pseudo-terminal.

Wine gives a program started on a terminal a console of its own, so the
program's standard handles are console handles (a character device): the
prompt must be on the screen before anything is typed, the result line must
come when the first line is ended, and the program must end only when one
more line is ended. Wine draws its console with terminal escapes and its own
cursor moves, so the screen's text is compared, not the program's bytes
(those are compared by the end-to-end cases on pipes and files).

    console_cases.py PROGRAM
(WINEPREFIX and the other wine settings come from the environment.)
"""
import os
import pty
import re
import select
import subprocess
import sys
import termios
import time
import unittest

PROGRAM = None
PATIENCE = 20.0  # seconds allowed for something that must happen
QUIET = 1.0      # seconds in which something must not happen
ESCAPE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def screen_text(raw):
    """What the terminal shows, as lines of text, escapes and CRs removed."""
    return ESCAPE.sub(b" ", raw).replace(b"\r", b"")


class ConsoleTest(unittest.TestCase):
    def setUp(self):
        self.terminal, child = pty.openpty()
        self.process = subprocess.Popen(["wine", PROGRAM], stdin=child,
                                        stdout=child, stderr=child,
                                        close_fds=True)
        os.close(child)
        self.seen = b""

    def tearDown(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.terminal)

    def read_until(self, wanted, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        while wanted not in screen_text(self.seen):
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.terminal], [], [], left)
            if not ready:
                break
            try:
                chunk = os.read(self.terminal, 1024)
            except OSError:
                break
            if not chunk:
                break
            self.seen += chunk
        return wanted in screen_text(self.seen)

    def type_line(self, line):
        """Types line and Enter once the console reads keys one by one.

        Wine's console switches the terminal out of line mode only when the
        program first reads; a line typed before would reach it with LF for
        Enter, as the terminal's line mode turns CR into LF.
        """
        deadline = time.monotonic() + PATIENCE
        while termios.tcgetattr(self.terminal)[3] & termios.ICANON:
            self.assertLess(time.monotonic(), deadline,
                            "the console never read a key")
            time.sleep(0.05)
        os.write(self.terminal, line + b"\r")

    def ended_within(self, seconds):
        try:
            self.process.wait(timeout=seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def test_prompt_result_and_wait(self):
        self.assertTrue(self.read_until(b"Zadej 2 cisla:"),
                        f"no prompt before any input: {self.seen!r}")
        self.type_line(b"3 4.5")
        self.assertTrue(
            self.read_until(b"Nejvetsi z cisel 3.000 4.500 je 4.500\n"),
            f"no result line after the first line: {self.seen!r}")
        self.assertFalse(self.ended_within(QUIET),
                         "ended before one more line was ended")
        self.type_line(b"")
        self.assertTrue(self.ended_within(PATIENCE), "did not end")
        self.assertEqual(self.process.returncode, 0)

    def test_malformed_number_ends_without_waiting(self):
        self.assertTrue(self.read_until(b"Zadej 2 cisla:"))
        self.type_line(b"abc 4")
        self.assertTrue(
            self.read_until(b"EInOutError: Invalid numeric input\n"),
            f"no error line: {self.seen!r}")
        self.assertTrue(self.ended_within(PATIENCE), "waited for more input")
        self.assertEqual(self.process.returncode, 0)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
