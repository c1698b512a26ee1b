#!/usr/bin/env python3
"""The Windows program under wine with language files beside it.

Each case copies the program into a fresh folder, puts resource DLLs beside it
under the names the case gives, sets the language suffix in the registry when
the case asks, and feeds it a malformed number: the error line shows which
file's text for "Invalid numeric input" was used. Under the C locale wine's
user language is ENU and its ANSI code page 1252, in which the system's best
fit for a c with caron is a plain c.

    language_file_cases.py PROGRAM RESOURCE_DLL_FOLDER
(WINEPREFIX and the other wine settings come from the environment.)
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "support"))
from wine_rerun import run_until_wine_lives  # noqa: E402

PROMPT = b"Zadej 2 cisla: "
OWN = b"EInOutError: Invalid numeric input\r\n"
CZECH = b"EInOutError: Neplatn\xfd c\xedseln\xfd vstup\r\n"
TWO_LETTER = b"EInOutError: Neplatn\xfd vstup (CS)\r\n"
SETTING = b"EInOutError: Neplatn\xfd vstup (nastaven\xed)\r\n"
LOCALES_KEY = "Software\\Nejvetsi\\Locales"
# A source naming the language file beside the program under test, not one
# of the test DLLs.
SHIPPED_CZECH = "beside the program: nejvetsi.CSY"

# name, {file name beside the program: source DLL or None for a text file},
# {registry root: suffix}, the line expected after the prompt.
CASES = [
    ("no_language_file", {}, {}, OWN),
    ("three_letter_abbreviation", {"nejvetsi.ENU": "czech"}, {}, CZECH),
    ("two_letter_abbreviation", {"nejvetsi.EN": "two_letter"}, {}, TWO_LETTER),
    ("three_letters_before_two",
     {"nejvetsi.ENU": "czech", "nejvetsi.EN": "two_letter"}, {}, CZECH),
    ("no_resource_file_is_passed_over",
     {"nejvetsi.ENU": None, "nejvetsi.EN": "two_letter"}, {}, TWO_LETTER),
    ("user_setting_first",
     {"nejvetsi.SET1": "setting", "nejvetsi.ENU": "czech"},
     {"HKCU": "SET1"}, SETTING),
    ("machine_setting_when_no_user_one",
     {"nejvetsi.SET1": "setting", "nejvetsi.ENU": "czech"},
     {"HKLM": "SET1"}, SETTING),
    ("user_setting_before_machine_one",
     {"nejvetsi.SET1": "setting", "nejvetsi.SET2": "two_letter"},
     {"HKCU": "SET1", "HKLM": "SET2"}, SETTING),
    ("setting_too_long_is_none",
     {"nejvetsi.SETTI": "setting", "nejvetsi.ENU": "czech"},
     {"HKCU": "SETTI"}, CZECH),
    ("setting_leaving_the_folder_is_none",
     {"nejvetsi.ENU": "czech"}, {"HKCU": "..\\x"}, CZECH),
    # The Czech file the build made beside the program (what the .zip
    # ships), named for the user language of the tests.
    ("shipped_czech_file", {"nejvetsi.ENU": SHIPPED_CZECH}, {}, CZECH),
]


def windows_path(path):
    """The path as the program's own GetModuleFileNameW gives it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# The registry view the program reads, its natural one: set by main from
# the program's PE optional-header magic (0x20B PE32+, else PE32).
REGISTRY_VIEW = "/reg:32"


def registry_view(program):
    with open(program, "rb") as f:
        image = f.read(4096)
    header = int.from_bytes(image[0x3C:0x40], "little")
    magic = int.from_bytes(image[header + 24:header + 26], "little")
    return "/reg:64" if magic == 0x20B else "/reg:32"


def reg(*args):
    subprocess.run(["wine", "reg"] + list(args) + [REGISTRY_VIEW],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=False)


def run_case(program, dlls, case):
    name, files, settings, expected = case
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "nejvetsi.exe")
        shutil.copy(program, copy)
        for file_name, source in files.items():
            target = os.path.join(work, file_name)
            if source is None:
                with open(target, "wb") as f:
                    f.write(b"65527 not a resource file\n")
            elif source == SHIPPED_CZECH:
                shutil.copy(os.path.join(os.path.dirname(program),
                                         "nejvetsi.CSY"), target)
            else:
                shutil.copy(os.path.join(dlls, source + ".dll"), target)
        value = windows_path(copy)
        for root, suffix in settings.items():
            reg("add", f"{root}\\{LOCALES_KEY}", "/v", value, "/t", "REG_SZ",
                "/d", suffix, "/f")
        try:
            result = run_until_wine_lives(
                lambda: subprocess.run(["wine", copy], input=b"abc 4\r\n",
                                       capture_output=True, timeout=60),
                lambda done: done.returncode, lambda done: done.stdout)
        finally:
            for root in settings:
                reg("delete", f"{root}\\{LOCALES_KEY}", "/v", value, "/f")
    problems = []
    if result.stdout != PROMPT + expected:
        problems.append(f"stdout {result.stdout!r}, want {PROMPT + expected!r}")
    if result.returncode != 0:
        problems.append(f"exit code {result.returncode}, want 0")
    return problems


def main():
    global REGISTRY_VIEW
    program, dlls = sys.argv[1:3]
    REGISTRY_VIEW = registry_view(program)
    failed = 0
    for case in CASES:
        problems = run_case(program, dlls, case)
        print(("FAIL " if problems else "ok   ") + case[0])
        for problem in problems:
            print("     " + problem)
        failed += bool(problems)
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
