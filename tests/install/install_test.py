#!/usr/bin/env python3
"""What `cmake --install` puts in a prefix, used as a user would: the program,
its Czech language file beside it, the manual page.

    install_test.py CMAKE BUILD_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE = None
BUILD = None
PROMPT = b"Zadej 2 cisla: "


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp()
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)
        cls.program = os.path.join(cls.prefix, "bin", "nejvetsi")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix)

    def run_program(self, stdin, **environment):
        # A home of its own: no language suffix setting of the user's.
        environment.update(PATH=os.environ.get("PATH", ""), HOME=self.prefix)
        return subprocess.run([self.program], input=stdin, capture_output=True,
                              env=environment, timeout=30)

    def test_the_files_are_where_a_user_looks(self):
        for path in ("bin/nejvetsi", "bin/nejvetsi.CSY",
                     "share/man/man1/nejvetsi.1",
                     "share/doc/nejvetsi/README.md"):
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)),
                            path)
        self.assertTrue(os.access(self.program, os.X_OK))

    def test_the_program_runs(self):
        result = self.run_program(b"3 4.5\n\n", LC_ALL="C")
        self.assertEqual(result.stdout,
                         PROMPT + b"Nejvetsi z cisel 3.000 4.500 je 4.500\r\n")
        self.assertEqual(result.returncode, 0)

    def test_its_messages_are_czech_in_a_czech_locale(self):
        cases = (
            ({"LC_ALL": "cs_CZ.UTF-8"}, b"abc 4\n",
             "EInOutError: Neplatný číselný vstup\r\n".encode("utf-8")),
            ({"LANG": "cs_CZ.UTF-8"}, b"1e400 2\n",
             "EOverflow: Přetečení v pohyblivé řádové čárce\r\n"
             .encode("utf-8")),
            ({"LC_ALL": "C"}, b"abc 4\n",
             b"EInOutError: Invalid numeric input\r\n"),
        )
        for environment, stdin, line in cases:
            result = self.run_program(stdin, **environment)
            self.assertEqual(result.stdout, PROMPT + line, environment)
            self.assertEqual(result.returncode, 0)

    def test_the_manual_page_renders_without_warnings(self):
        if not shutil.which("man"):
            self.skipTest("no man (Debian: man-db)")
        page = os.path.join(self.prefix, "share/man/man1/nejvetsi.1")
        result = subprocess.run(["man", "--warnings", "-l", page],
                                capture_output=True,
                                env=dict(os.environ, MANWIDTH="80",
                                         MANPAGER="cat", PAGER="cat"),
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        for heading in (b"EXIT STATUS", b"DIAGNOSTICS", b"FILES",
                        b"ENVIRONMENT", b"EXAMPLES"):
            self.assertIn(heading, result.stdout)


if __name__ == "__main__":
    CMAKE = sys.argv.pop(1)
    BUILD = sys.argv.pop(1)
    unittest.main()
