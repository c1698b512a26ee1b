#!/usr/bin/env python3
"""What `cmake --install` puts in a prefix and what the .deb holds, used as a
user would: the program, its Czech language file where the file system
hierarchy keeps data (share/nejvetsi/, which the program finds from bin/),
the manual page; and the .deb as Debian's lintian sees it.

    install_test.py CMAKE BUILD_FOLDER [--package]

With --package the .deb is made and tried too: only a program linked
statically is one to package (a sanitizer build is not).
"""
import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE = None
BUILD = None
PROMPT = b"Zadej 2 cisla: "


def run_program(program, home, stdin, **environment):
    # A home of its own: no language suffix setting of the user's.
    environment.update(PATH=os.environ.get("PATH", ""), HOME=home)
    return subprocess.run([program], input=stdin, capture_output=True,
                          env=environment, timeout=30)


def render_manual_page(page):
    return subprocess.run(["man", "--warnings", "-l", page],
                          capture_output=True,
                          env=dict(os.environ, MANWIDTH="80", MANPAGER="cat",
                                   PAGER="cat"),
                          timeout=60)


class ProgramTests:
    """What holds wherever the program is installed: under self.root, the
    program in bin/ and its data in share/."""

    def test_the_files_are_where_a_user_looks(self):
        for path in ("bin/nejvetsi", "share/nejvetsi/nejvetsi.CSY",
                     self.manual_page, "share/doc/nejvetsi/README.md"):
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)),
                            path)
        self.assertTrue(os.access(self.program, os.X_OK))
        # Data never lies beside the program in bin/.
        self.assertEqual(os.listdir(os.path.join(self.root, "bin")),
                         ["nejvetsi"])

    def test_the_program_runs(self):
        result = run_program(self.program, self.home, b"3 4.5\n\n",
                             LC_ALL="C")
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
            result = run_program(self.program, self.home, stdin,
                                 **environment)
            self.assertEqual(result.stdout, PROMPT + line, environment)
            self.assertEqual(result.returncode, 0)

    def test_the_manual_page_renders_without_warnings(self):
        if not shutil.which("man"):
            self.skipTest("no man (Debian: man-db)")
        result = render_manual_page(os.path.join(self.root, self.manual_page))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        for heading in (b"EXIT STATUS", b"DIAGNOSTICS", b"FILES",
                        b"ENVIRONMENT", b"EXAMPLES"):
            self.assertIn(heading, result.stdout)


class Installed(ProgramTests, unittest.TestCase):
    """cmake --install into a prefix of its own."""
    manual_page = "share/man/man1/nejvetsi.1"

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp()
        cls.home = cls.root
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.root],
                       check=True, stdout=subprocess.DEVNULL)
        cls.program = os.path.join(cls.root, "bin", "nejvetsi")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)


class Packaged(ProgramTests, unittest.TestCase):
    """The .deb that cpack makes, unpacked as dpkg would put it in /usr."""
    manual_page = "share/man/man1/nejvetsi.1.gz"

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cpack = os.path.join(os.path.dirname(CMAKE), "cpack")
        subprocess.run([cpack, "-G", "DEB", "-B", cls.folder, "--config",
                        os.path.join(BUILD, "CPackConfig.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        (cls.deb,) = glob.glob(os.path.join(cls.folder, "*.deb"))
        unpacked = os.path.join(cls.folder, "unpacked")
        subprocess.run(["dpkg-deb", "-x", cls.deb, unpacked], check=True)
        cls.root = os.path.join(unpacked, "usr")
        cls.home = cls.folder
        cls.program = os.path.join(cls.root, "bin", "nejvetsi")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_lintian_finds_no_error_and_no_warning(self):
        if not shutil.which("lintian"):
            self.skipTest("no lintian (Debian: lintian)")
        result = subprocess.run(["lintian", "--fail-on", "error,warning",
                                 self.deb], capture_output=True,
                                text=True, timeout=300)
        problems = [line for line in result.stdout.splitlines()
                    if line[:2] in ("E:", "W:")]
        self.assertEqual(problems, [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_its_changelog_and_copyright_are_there(self):
        doc = os.path.join(self.root, "share/doc/nejvetsi")
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt") as f:
            changelog = f.read()
        self.assertRegex(changelog.splitlines()[0],
                         r"^nejvetsi \([0-9.]+\) unstable; urgency=medium$")
        self.assertTrue(os.path.isfile(os.path.join(doc, "copyright")))


if __name__ == "__main__":
    CMAKE = sys.argv.pop(1)
    BUILD = sys.argv.pop(1)
    if "--package" in sys.argv:
        sys.argv.remove("--package")
    else:
        del Packaged
    unittest.main(verbosity=2)
