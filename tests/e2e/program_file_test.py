#!/usr/bin/env python3
"""The program's own file where /proc/self/exe cannot be read: run in a
chroot that has no /proc, the report still names the module and gives the
address relative to it, and the language file beside the program is found
(ProgramFileWithoutProc). And where /proc/self/exe no longer names it: the
file removed or replaced while the program runs, or never a file (a memfd),
the report names the module as it was at start-up, without the kernel's
" (deleted)" (ProgramFileChangedWhileRunning).

    program_file_test.py PROGRAM CZECH_DLL [CLASS]

The chroot needs root or an unprivileged user namespace, and a statically
linked program; without them the test prints SKIP and its reason.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
CZECH_DLL = None


def has_loader(path):
    """Whether the ELF file at path names a program interpreter (a
    PT_INTERP program header): it is linked dynamically."""
    with open(path, "rb") as f:
        image = f.read()
    if image[:4] != b"\x7fELF":
        return False
    wide = image[4] == 2
    order = "little" if image[5] == 1 else "big"

    def number(offset, size):
        return int.from_bytes(image[offset:offset + size], order)

    table = number(0x20, 8) if wide else number(0x1C, 4)
    entry = number(0x36, 2) if wide else number(0x2A, 2)
    count = number(0x38, 2) if wide else number(0x2C, 2)
    return any(number(table + i * entry, 4) == 3  # PT_INTERP
               for i in range(count))


def chroot_command(root):
    """Named by their paths: the programs run with an environment of the
    test's own, without PATH."""
    chroot = shutil.which("chroot")
    if chroot is None:
        return None
    if os.geteuid() == 0:
        return [chroot, root]
    unshare = shutil.which("unshare")
    if unshare is None:
        return None
    return [unshare, "--user", "--map-root-user", chroot, root]


class ProgramFileWithoutProc(unittest.TestCase):
    def setUp(self):
        if os.environ.get("NEJVETSI_EMULATOR"):
            self.skipTest("the program runs under an emulator, which an "
                          "empty chroot cannot hold")
        self.root = tempfile.mkdtemp()
        shutil.copy(PROGRAM, os.path.join(self.root, "nejvetsi"))
        self.chroot = chroot_command(self.root)
        if self.chroot is None:
            self.skipTest("no chroot: needs root or unshare")
        probe = self.run_in_chroot({}, b"3 4.5\n\n")
        if probe.returncode != 0:
            # Not what chroot or unshare said, which changes from release
            # to release and names the folders: a reason that stays.
            if has_loader(PROGRAM):
                self.skipTest("a dynamically linked program: an empty chroot "
                              "has no loader for it")
            self.skipTest("the program does not run in an empty chroot (no "
                          "user namespaces?)")

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_in_chroot(self, environment, stdin):
        return subprocess.run(self.chroot + ["/nejvetsi"], input=stdin,
                              capture_output=True, env=environment,
                              timeout=30)

    def run_outside(self, environment, stdin):
        return subprocess.run([os.path.join(self.root, "nejvetsi")],
                              input=stdin, capture_output=True,
                              env=environment, timeout=30)

    def test_the_report_names_the_module_and_its_relative_address(self):
        self.assertFalse(os.path.exists(os.path.join(self.root, "proc")))
        inside = self.run_in_chroot({"LC_ALL": "C"}, b"abc 1e400\n")
        outside = self.run_outside({"LC_ALL": "C"}, b"abc 1e400\n")
        self.assertEqual(inside.returncode, 1)
        self.assertRegex(inside.stderr,
                         rb"^Exception EInOutError in module nejvetsi at "
                         rb"[0-9A-F]+\.\r\n")
        # The same binary: the same module-relative address as where /proc
        # tells the program's file.
        self.assertEqual(inside.stderr, outside.stderr)
        self.assertEqual(inside.stdout, outside.stdout)

    def test_the_language_file_beside_the_program_is_found(self):
        if not os.path.exists(CZECH_DLL):
            self.skipTest("no resource DLL built (mingw-w64 binutils missing)")
        shutil.copy(CZECH_DLL, os.path.join(self.root, "nejvetsi.CSY"))
        result = self.run_in_chroot({"LC_ALL": "cs_CZ.UTF-8"}, b"abc 4\n")
        self.assertEqual(result.stdout,
                         "Zadej 2 cisla: EInOutError: Neplatný číselný "
                         "vstup\r\n".encode("utf-8"))


# Runs the program given as its argument from a memfd named "nejvetsi".
RUN_FROM_MEMFD = """
import os, sys
fd = os.memfd_create("nejvetsi", 0)
with open(sys.argv[1], "rb") as f:
    os.write(fd, f.read())
os.execve(fd, ["nejvetsi"], {"LC_ALL": "C"})
"""

ESCAPING_INPUT = b"abc 1e400\n"


def remove(path):
    os.remove(path)


def replace(path):
    # Another file under the same name, as an update puts a new version
    # in place.
    with open(path + ".new", "wb") as f:
        f.write(b"#!/bin/sh\n")
    os.rename(path + ".new", path)


class ProgramFileChangedWhileRunning(unittest.TestCase):
    def setUp(self):
        if os.environ.get("NEJVETSI_EMULATOR"):
            self.skipTest("the program runs under an emulator, whose own "
                          "file /proc/self/exe names")
        self.root = tempfile.mkdtemp()
        self.program = os.path.join(self.root, "nejvetsi")
        shutil.copy(PROGRAM, self.program)
        self.plain = subprocess.run([self.program], input=ESCAPING_INPUT,
                                    capture_output=True, env={"LC_ALL": "C"},
                                    timeout=30)

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_changing(self, command, change):
        """Runs command, makes change once the program waits for its input,
        then gives it the input that makes it report."""
        process = subprocess.Popen(command, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE,
                                   env={"LC_ALL": "C"})
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with open(f"/proc/{process.pid}/stat") as f:
                # The state after the name: S once it waits in its read.
                if f.read().rsplit(")", 1)[1].split()[0] == "S" and \
                        os.readlink(f"/proc/{process.pid}/exe").endswith(
                            "nejvetsi" if change else "(deleted)"):
                    break
            time.sleep(0.01)
        if change:
            change(self.program)
        stdout, stderr = process.communicate(ESCAPING_INPUT, timeout=30)
        return subprocess.CompletedProcess(command, process.returncode,
                                           stdout, stderr)

    def test_the_report_names_the_module_as_it_was_at_start_up(self):
        self.assertRegex(self.plain.stderr,
                         rb"^Exception EInOutError in module nejvetsi at ")
        for name, change in (("removed", remove), ("replaced", replace)):
            with self.subTest(name):
                if not os.path.exists(self.program):
                    shutil.copy(PROGRAM, self.program)
                result = self.run_changing([self.program], change)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, self.plain.stderr)
                self.assertEqual(result.stdout, self.plain.stdout)

    def test_a_program_run_from_a_memfd_is_named_by_it(self):
        result = self.run_changing([sys.executable, "-c", RUN_FROM_MEMFD,
                                    self.program], None)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, self.plain.stderr.replace(
            b"module nejvetsi", b"module memfd:nejvetsi"))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    CZECH_DLL = sys.argv.pop(1)
    unittest.main(verbosity=2)
