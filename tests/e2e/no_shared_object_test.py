#!/usr/bin/env python3
"""The program loads no shared object, in any locale: a static C library
that loads one of the host's modules (iconv's, NSS's) brings a second, other
C library into the process.

    no_shared_object_test.py GROUP PROGRAM LANGUAGE_FILE NM OBJECT...

GROUP is Symbols or SystemCalls, PROGRAM the program as it is installed,
LANGUAGE_FILE its Czech language file, NM the build's nm, OBJECT... the
program's own libraries and objects.

Every static glibc program holds the loader and gconv (dlopen, _dl_open,
__libc_dlopen_mode, __gconv_open): its start code's assertion message goes
through gettext, which may convert a message catalogue. What can reach them
is what matters: the program's own code names none of the ways in
(iconv, the loader, NSS, the wide conversions, which load a module in an
8-bit locale), none of them is linked into the program, and no run opens a
shared object or anything of gconv's (strace).
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = LANGUAGE_FILE = NM = None
OBJECTS = []
EMULATOR = shlex.split(os.environ.get("NEJVETSI_EMULATOR", ""))
I18N = "/usr/share/i18n"

ICONV = {"iconv_open", "iconv", "iconv_close"}
LOADER = {"dlopen", "dlmopen", "dlsym", "dlvsym", "__libc_dlopen_mode",
          "_dl_open"}
NSS = {"__nss_database_get", "__nss_lookup_function", "__nss_module_load",
       "__nss_next2", "getpwnam", "getpwnam_r", "getpwuid", "getpwuid_r",
       "getgrnam", "getgrgid", "getgrouplist", "gethostbyname",
       "getaddrinfo", "getservbyname"}
# Those of the wide conversions that the C library's start code does not
# bring into every static program (it brings wcrtomb, mbsrtowcs and btowc).
WIDE = {"mbrtowc", "mbrlen", "mbstowcs", "wcstombs", "wctob", "fwide"}
# What the start code does not bring, and so must stay out.
NOT_LINKED = ICONV | NSS | WIDE

PROMPT = "Zadej 2 cisla: "
NORMAL = ("3 4.5\n\n", PROMPT + "Nejvetsi z cisel 3.000 4.500 je 4.500\r\n",
          None, 0)
# (input, standard output, standard error with {address} for the address
# of the report or None for nothing, exit code), in Czech and in English.
CZECH_RUNS = [
    NORMAL,
    ("abc 1\n\n", PROMPT + "EInOutError: Neplatný číselný vstup\r\n", None, 0),
    ("abc 1e400\n\n",
     PROMPT + "EOverflow: Přetečení v pohyblivé řádové čárce\r\n",
     "Výjimka EInOutError v modulu nejvetsi na adrese {address}.\r\n"
     "Neplatný číselný vstup.\r\n\r\n", 1),
]
ENGLISH_RUNS = [
    NORMAL,
    ("abc 1\n\n", PROMPT + "EInOutError: Invalid numeric input\r\n", None, 0),
    ("abc 1e400\n\n", PROMPT + "EOverflow: Floating point overflow\r\n",
     "Exception EInOutError in module nejvetsi at {address}.\r\n"
     "Invalid numeric input.\r\n\r\n", 1),
]

# (settings, Python's codec of the locale's set, Czech messages)
LOCALES = [
    ({"LC_ALL": "C.UTF-8"}, "utf-8", False),
    ({"LC_ALL": "cs_CZ.UTF-8"}, "utf-8", True),
    ({"LC_ALL": "cs_CZ.ISO-8859-2"}, "iso8859_2", True),
    ({"LC_ALL": "cs_CZ.CP1250"}, "cp1250", True),
    ({"LC_ALL": "de_DE.ISO-8859-15"}, "iso8859_15", False),
    # Czech in a set that lacks some of its letters: "?" for them.
    ({"LC_CTYPE": "de_DE.ISO-8859-15", "LC_MESSAGES": "cs_CZ.UTF-8"},
     "iso8859_15", True),
    # No set in the name: the program reads the locale's own, from LOCPATH.
    ({"LC_ALL": "cs_CZ"}, "iso8859_2", True),
]
# What the last one needs: made with localedef into LOCPATH.
MADE_LOCALE = ("cs_CZ", "cs_CZ", "ISO-8859-2")


def report_pattern(text, codec):
    """The bytes of text in codec, any hexadecimal address in its place."""
    before, after = text.split("{address}")
    return (b"^" + re.escape(before.encode(codec, "replace")) +
            b"[0-9A-F]+" + re.escape(after.encode(codec, "replace")) + b"$")


def symbols(arguments):
    result = subprocess.run([NM] + arguments, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s %s: %s" % (NM, arguments, result.stderr))
    return {line.split()[-1] for line in result.stdout.splitlines()
            if line.strip() and not line.endswith(":")}


def program_interpreter(program):
    """Whether the ELF program asks for a dynamic loader (PT_INTERP): a
    statically linked program does not."""
    with open(program, "rb") as f:
        image = f.read()
    wide = image[4] == 2
    order = "little" if image[5] == 1 else "big"

    def number(offset, size):
        return int.from_bytes(image[offset:offset + size], order)
    phoff = number(0x20, 8) if wide else number(0x1C, 4)
    entry_size = number(0x36 if wide else 0x2A, 2)
    count = number(0x38 if wide else 0x2C, 2)
    return any(number(phoff + i * entry_size, 4) == 3 for i in range(count))


class Symbols(unittest.TestCase):
    def test_the_programs_own_code_names_no_way_to_a_module(self):
        named = symbols(["--undefined-only"] + OBJECTS)
        self.assertEqual(named & (ICONV | LOADER | NSS | WIDE), set())

    def test_the_program_links_no_way_to_a_module(self):
        if program_interpreter(PROGRAM):
            self.skipTest("a dynamically linked program: its loader maps "
                          "shared objects by nature")
        held = symbols([PROGRAM])
        # The names are the program's own: a stripped table would pass.
        self.assertIn("main", held)
        self.assertEqual(held & NOT_LINKED, set())


class SystemCalls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = None
        if EMULATOR:
            raise unittest.SkipTest("the program runs under an emulator, "
                                    "whose own system calls strace would see")
        if program_interpreter(PROGRAM):
            raise unittest.SkipTest("a dynamically linked program: its "
                                    "loader maps shared objects by nature")
        if shutil.which("strace") is None:
            raise unittest.SkipTest("strace is not installed")
        probe = subprocess.run(["strace", "-o", "/dev/null", "true"],
                               capture_output=True)
        if probe.returncode != 0:
            raise unittest.SkipTest("strace may not trace here: " +
                                    probe.stderr.decode().strip())
        name, source, charmap = MADE_LOCALE
        if shutil.which("localedef") is None:
            raise unittest.SkipTest("localedef is missing (package libc-bin)")
        if not os.path.exists(os.path.join(I18N, "locales", source)):
            raise unittest.SkipTest("no locale source %s (package locales)"
                                    % source)
        if not os.path.exists(LANGUAGE_FILE):
            raise unittest.SkipTest("no language file built")
        cls.folder = tempfile.mkdtemp()
        cls.locales = os.path.join(cls.folder, "locales")
        os.mkdir(cls.locales)
        made = subprocess.run(
            ["localedef", "-i", source, "-f", charmap,
             os.path.join(cls.locales, name)], capture_output=True)
        # localedef warns (exit 1) about details of some sources and still
        # writes the locale; only a missing one is a failure.
        if not os.path.exists(os.path.join(cls.locales, name, "LC_CTYPE")):
            raise RuntimeError("localedef made no locale %s: %s"
                               % (name, made.stderr.decode(errors="replace")))
        # Named as installed, with its language file beside it.
        cls.program = os.path.join(cls.folder, "nejvetsi")
        shutil.copy(PROGRAM, cls.program)
        shutil.copy(LANGUAGE_FILE, os.path.join(cls.folder, "nejvetsi.CSY"))

    @classmethod
    def tearDownClass(cls):
        if cls.folder:
            shutil.rmtree(cls.folder)

    def traced_run(self, settings, stdin):
        """The run's result, and every path it opened."""
        trace = os.path.join(self.folder, "trace")
        environment = {"PATH": os.environ.get("PATH", ""),
                       "HOME": self.folder, "LOCPATH": self.locales}
        environment.update(settings)
        result = subprocess.run(
            ["strace", "-f", "-qq", "-o", trace,
             "-e", "trace=open,openat,openat2", self.program],
            input=stdin, capture_output=True, env=environment, timeout=30)
        with open(trace, encoding="utf-8", errors="replace") as f:
            opened = re.findall(r'open(?:at2?)?\((?:[^,]*, )?"([^"]*)"',
                                f.read())
        return result, opened

    def test_no_run_opens_a_shared_object_and_each_writes_its_texts(self):
        for settings, codec, czech in LOCALES:
            for stdin, stdout, stderr, code in (
                    CZECH_RUNS if czech else ENGLISH_RUNS):
                with self.subTest(settings=settings, stdin=stdin):
                    result, opened = self.traced_run(settings,
                                                     stdin.encode())
                    self.assertTrue(opened, "strace saw no open at all")
                    self.assertEqual(
                        [path for path in opened
                         if re.search(r"\.so(\.|$)|gconv", path)], [])
                    self.assertEqual(result.stdout,
                                     stdout.encode(codec, "replace"))
                    if stderr is None:
                        self.assertEqual(result.stderr, b"")
                    else:
                        self.assertRegex(result.stderr,
                                         report_pattern(stderr, codec))
                    self.assertEqual(result.returncode, code)


if __name__ == "__main__":
    group = sys.argv[1]
    PROGRAM, LANGUAGE_FILE, NM = sys.argv[2:5]
    OBJECTS = sys.argv[5:]
    unittest.main(argv=[sys.argv[0], group], verbosity=2)
