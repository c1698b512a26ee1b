#!/usr/bin/env python3
"""The real program's character set: the one the LC_CTYPE locale defines on
this machine, whether its name says it or not, from LOCPATH or the system's
locales; the language file goes by LC_MESSAGES alone.

    locale_code_page_test.py PROGRAM CZECH_DLL

The locales are made with localedef into a temporary folder, in the
program's byte order; without localedef or the locale sources the test
prints SKIP and its reason.
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
CZECH_DLL = None
# A cross build's emulator, which runs the program; empty on a native build.
EMULATOR = shlex.split(os.environ.get("NEJVETSI_EMULATOR", ""))
PROMPT = b"Zadej 2 cisla: "
CZECH = "EInOutError: Neplatný číselný vstup\r\n"
ENGLISH = "EInOutError: Invalid numeric input\r\n"
I18N = "/usr/share/i18n"

# The locales made for the test: folder name, source, character set.
LOCALES = (("cs_CZ", "cs_CZ", "ISO-8859-2"),
           ("cs_CZ.ISO-8859-2", "cs_CZ", "ISO-8859-2"),
           ("cs_CZ.CP1250", "cs_CZ", "CP1250"),
           ("sk_SK", "sk_SK", "UTF-8"))


def missing_tools():
    if shutil.which("localedef") is None:
        return "localedef is missing (package libc-bin)"
    if shutil.which("locale") is None:
        return "locale is missing (package libc-bin)"
    # In the table's order, so that the reason names the same one each run.
    for source, charmap in dict.fromkeys((s, c) for _, s, c in LOCALES):
        if not os.path.exists(os.path.join(I18N, "locales", source)):
            return "no locale source %s (package locales)" % source
        if not any(os.path.exists(os.path.join(I18N, "charmaps", charmap + x))
                   for x in ("", ".gz")):
            return "no character map %s (package locales)" % charmap
    if not os.path.exists(CZECH_DLL):
        return "no resource DLL built (mingw-w64 binutils missing)"
    return None


def program_byte_order(program):
    """The byte order of the ELF program (its data byte: 1 little-endian, 2
    big-endian), which the locale files it reads must have."""
    with open(program, "rb") as f:
        return "big" if f.read(6)[5] == 2 else "little"


def make_locales(folder, byte_order):
    """The test's locales in folder, in byte_order."""
    os.mkdir(folder)
    # localedef takes a second or more a locale: all at once.
    makers = [subprocess.Popen(
        ["localedef", "--%s-endian" % byte_order, "-i", source, "-f",
         charmap, os.path.join(folder, name)],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for name, source, charmap in LOCALES]
    # localedef warns (exit 1) about details of some sources and still
    # writes the locale; only a missing one is a failure.
    for maker, (name, _, _) in zip(makers, LOCALES):
        _, errors = maker.communicate(timeout=120)
        if not os.path.exists(os.path.join(folder, name, "LC_CTYPE")):
            raise RuntimeError("localedef made no locale %s: %s"
                               % (name, errors.decode(errors="replace")))


def python_codec(charmap):
    return {"ANSI_X3.4-1968": "ascii"}.get(charmap, charmap)


class LocaleCodePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        # The program's locales in its own byte order (a big-endian one
        # runs under an emulator here); locale charmap reads them in this
        # machine's.
        order = program_byte_order(PROGRAM)
        cls.locales = os.path.join(cls.folder, "locales")
        make_locales(cls.locales, order)
        cls.host_locales = cls.locales
        if order != sys.byteorder:
            cls.host_locales = os.path.join(cls.folder, "host_locales")
            make_locales(cls.host_locales, sys.byteorder)
        # Named as Linux programs are, without an extension: the language's
        # is added.
        cls.program = os.path.join(cls.folder, "nejvetsi")
        shutil.copy(PROGRAM, cls.program)
        shutil.copy(CZECH_DLL, os.path.join(cls.folder, "nejvetsi.CSY"))
        shutil.copy(CZECH_DLL, os.path.join(cls.folder, "nejvetsi.SKY"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def environment(self, settings, locpath):
        environment = {"PATH": os.environ.get("PATH", ""),
                       "HOME": self.folder}
        if locpath:
            environment["LOCPATH"] = self.locales
        environment.update(settings)
        return environment

    def charmap(self, environment):
        if "LOCPATH" in environment:
            environment = dict(environment, LOCPATH=self.host_locales)
        return subprocess.run(["locale", "charmap"], env=environment,
                              capture_output=True, text=True,
                              check=True).stdout.strip()

    def run_program(self, environment, stdin):
        return subprocess.run(EMULATOR + [self.program], input=stdin,
                              capture_output=True, env=environment,
                              timeout=30)

    def test_the_locales_own_set_as_locale_charmap_tells(self):
        # (settings, LOCPATH set, the set, Czech messages)
        cases = [
            # No codeset in the name: only the locale's data tells.
            ({"LC_ALL": "cs_CZ"}, True, "ISO-8859-2", True),
            ({"LANG": "cs_CZ"}, True, "ISO-8859-2", True),
            ({"LC_ALL": "cs_CZ.ISO-8859-2"}, True, "ISO-8859-2", True),
            ({"LC_ALL": "cs_CZ.CP1250"}, True, "CP1250", True),
            ({"LC_ALL": "sk_SK"}, True, "UTF-8", True),
            # The same names without LOCPATH: whatever this machine has.
            ({"LC_ALL": "cs_CZ"}, False, None, True),
            ({"LC_ALL": "sk_SK"}, False, None, True),
            # LC_CTYPE decides the set and LC_MESSAGES the language; LC_ALL
            # decides both; LANG only what no other variable sets.
            ({"LC_CTYPE": "cs_CZ", "LC_MESSAGES": "cs_CZ.UTF-8"}, True,
             "ISO-8859-2", True),
            ({"LC_CTYPE": "cs_CZ", "LC_MESSAGES": "de_DE.UTF-8"}, True,
             "ISO-8859-2", False),
            ({"LC_CTYPE": "sk_SK", "LANG": "cs_CZ"}, True, "UTF-8", True),
            ({"LC_MESSAGES": "C", "LANG": "cs_CZ"}, True, "ISO-8859-2",
             False),
            ({"LC_ALL": "cs_CZ", "LC_CTYPE": "C.UTF-8",
              "LC_MESSAGES": "de_DE"}, True, "ISO-8859-2", True),
            # A locale this machine does not have: the C locale's set.
            ({"LC_CTYPE": "cs_XX", "LC_MESSAGES": "cs_CZ"}, True,
             "ANSI_X3.4-1968", True),
        ]
        # Every locale of the system itself, in the Czech messages' place.
        listed = subprocess.run(["locale", "-a"], capture_output=True,
                                text=True).stdout.split()
        cases += [({"LC_CTYPE": name, "LC_MESSAGES": "cs_CZ"}, False, None,
                   True) for name in listed]
        for settings, locpath, charmap, czech in cases:
            with self.subTest(settings=settings, locpath=locpath):
                environment = self.environment(settings, locpath)
                told = self.charmap(environment)
                if charmap is not None:
                    self.assertEqual(told, charmap)
                text = CZECH if czech else ENGLISH
                result = self.run_program(environment, b"abc 4\n")
                self.assertEqual(
                    result.stdout,
                    PROMPT + text.encode(python_codec(told), "replace"))
                self.assertEqual(result.returncode, 0)

    def test_the_report_on_standard_error_is_in_the_same_set(self):
        result = self.run_program(self.environment({"LC_ALL": "cs_CZ"}, True),
                                  b"abc 1e400\n")
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr.decode("iso-8859-2"),
                         r"^Výjimka EInOutError v modulu nejvetsi na "
                         r"[0-9A-F]+\.\r\nNeplatný číselný vstup\.\r\n\r\n$")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    CZECH_DLL = sys.argv.pop(1)
    reason = missing_tools()
    if reason:
        print("SKIP " + reason)
        sys.exit(0)
    unittest.main()
