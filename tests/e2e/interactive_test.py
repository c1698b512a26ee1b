#!/usr/bin/env python3
"""Timing-dependent end-to-end cases: what reaches a terminal when, and when
the program stops waiting.

    interactive_test.py PROGRAM
"""
import os
import pty
import select
import shlex
import signal
import subprocess
import sys
import termios
import time
import unittest

PROGRAM = None
# A cross build's emulator, which runs the program; empty on a native build.
EMULATOR = shlex.split(os.environ.get("NEJVETSI_EMULATOR", ""))
PROMPT = b"Zadej 2 cisla: "
RESULT = b"Nejvetsi z cisel 3.000 4.500 je 4.500\r\n"
PATIENCE = 10.0  # seconds allowed for something that must happen
QUIET = 0.5      # seconds in which something must not happen


def read_until(fd, wanted, timeout=PATIENCE):
    seen = b""
    deadline = time.monotonic() + timeout
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            break
        try:
            chunk = os.read(fd, 1024)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    return seen


class Terminal(unittest.TestCase):
    """The program on a pseudo-terminal: canonical input, as a console."""

    def setUp(self):
        self.master, slave = pty.openpty()
        attributes = termios.tcgetattr(slave)
        attributes[1] &= ~termios.OPOST   # output bytes arrive as written
        attributes[3] &= ~termios.ECHO    # typed input is not echoed back
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        self.process = subprocess.Popen(EMULATOR + [PROGRAM], stdin=slave,
                                        stdout=slave, stderr=subprocess.PIPE,
                                        start_new_session=True)
        os.close(slave)

    def tearDown(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stderr.close()
        os.close(self.master)

    def test_prompt_then_result_line_then_wait_for_enter(self):
        self.assertEqual(read_until(self.master, PROMPT), PROMPT)
        os.write(self.master, b"3 4.5\n")
        self.assertEqual(read_until(self.master, RESULT), RESULT)
        time.sleep(QUIET)
        self.assertIsNone(self.process.poll(), "must wait for one more line")
        os.write(self.master, b"\n")
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)
        self.assertEqual(self.process.stderr.read(), b"")

    def test_second_number_read_from_a_later_line(self):
        self.assertEqual(read_until(self.master, PROMPT), PROMPT)
        os.write(self.master, b"3\n")
        self.assertEqual(read_until(self.master, b"\n", QUIET), b"")
        os.write(self.master, b"4.5\n")
        self.assertEqual(read_until(self.master, RESULT), RESULT)
        os.write(self.master, b"\n")
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)

    def test_malformed_number_reported_without_final_wait(self):
        self.assertEqual(read_until(self.master, PROMPT), PROMPT)
        os.write(self.master, b"abc 4\n")
        line = b"EInOutError: Invalid numeric input\r\n"
        self.assertEqual(read_until(self.master, line), line)
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)


class PipeTiming(unittest.TestCase):
    def test_interrupt_ends_at_once_and_waiting_output_is_lost(self):
        # As a terminal would start it: the interrupt with its default
        # action, whatever this test's own parent set.
        process = subprocess.Popen(
            EMULATOR + [PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        try:
            process.stdin.write(b"3 4\n")
            process.stdin.flush()
            time.sleep(QUIET)  # the program now waits for one more line
            self.assertIsNone(process.poll())
            process.send_signal(signal.SIGINT)
            self.assertEqual(process.wait(timeout=PATIENCE), -signal.SIGINT)
            self.assertEqual(process.stdout.read(), b"")
            self.assertEqual(process.stderr.read(), b"")
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()
            for stream in (process.stdin, process.stdout, process.stderr):
                stream.close()

    def test_lone_cr_does_not_end_the_final_line(self):
        process = subprocess.Popen(EMULATOR + [PROGRAM], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE)
        try:
            process.stdin.write(b"3 4\nx\r")
            process.stdin.flush()
            time.sleep(QUIET)
            self.assertIsNone(process.poll(), "a lone CR ended the line")
            process.stdin.write(b"y\n")
            process.stdin.flush()
            self.assertEqual(process.wait(timeout=PATIENCE), 0)
            self.assertEqual(process.stdout.read(),
                             PROMPT + b"Nejvetsi z cisel 3.000 4.000 je 4.000\r\n")
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()
            process.stdin.close()
            process.stdout.close()


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
