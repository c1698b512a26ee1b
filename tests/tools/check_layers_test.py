#!/usr/bin/env python3
"""tools/check_layers.py on small source trees made for each case: it passes
a tree whose includes point down, and names the include that points up or
closes a circle, a header's other sources included."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                      os.pardir, "tools", "check_layers.py")

# Each case: the files of the tree (path -> the paths it includes, or those
# and the file's code), whether the check passes, and lines its output must
# hold.
CASES = [
    ("includes down and sideways pass", {
        "dialogue/dialogue.cc": ["dialogue/dialogue.h", "process/process.h",
                                 "textio/text.h"],
        "dialogue/dialogue.h": [],
        "process/process.h": ["runtime/errors.h"],
        "process/process.cc": ["process/process.h", "textio/text.h"],
        "textio/text.h": ["runtime/errors.h"],
        "runtime/errors.h": [],
        "runtime/errors.cc": ["runtime/errors.h", "platform/posix/exit.h"],
        "platform/posix/exit.h": [],
        "platform/posix/exit.cc": ["platform/posix/exit.h", "platform/io.h"],
        "platform/io.h": [],
    }, True, []),
    ("an include one layer up", {
        "runtime/errors.cc": ["runtime/errors.h", "textio/fpu.h"],
        "runtime/errors.h": [],
        "textio/fpu.h": [],
    }, False, ['runtime/errors.cc:2: #include "textio/fpu.h": '
               "textio is above runtime"]),
    ("an include from a header to the top", {
        "platform/io.h": ["dialogue/dialogue.h"],
        "dialogue/dialogue.h": [],
    }, False, ['platform/io.h:1: #include "dialogue/dialogue.h": '
               "dialogue is above platform"]),
    ("two sources that need each other's headers", {
        "runtime/io_errors.h": [],
        "runtime/io_errors.cc": ["runtime/io_errors.h", "runtime/run_errors.h"],
        "runtime/run_errors.h": [],
        "runtime/run_errors.cc": ["runtime/run_errors.h", "runtime/io_errors.h"],
    }, False, ["a circle: runtime/io_errors, runtime/run_errors",
               '  runtime/io_errors.cc:2: #include "runtime/run_errors.h"',
               '  runtime/run_errors.cc:2: #include "runtime/io_errors.h"']),
    ("a circle of three across layers' headers", {
        "process/a.h": ["process/b.h"],
        "process/b.h": [],
        "process/b.cc": ["process/b.h", "process/c.h"],
        "process/c.h": ["process/a.h"],
    }, False, ["a circle: process/a, process/b, process/c",
               '  process/a.h:1: #include "process/b.h"',
               '  process/b.cc:2: #include "process/c.h"',
               '  process/c.h:1: #include "process/a.h"']),
    # The stream's header declares what a source beside it defines, and that
    # source includes a header that includes the stream's.
    ("a header's other source that includes what includes the header", {
        "textio/stream.h": ([], "void NextByte();\n"),
        "textio/opening.h": (["textio/stream.h"], "bool EnsureInput();\n"),
        "textio/opening.cc": (["textio/opening.h"],
                              "bool EnsureInput() { return true; }\n"),
        "textio/input.cc": (["textio/stream.h", "textio/opening.h"],
                            "[[gnu::noinline]] void\nNextByte() {\n"
                            "  EnsureInput();\n}\n"),
    }, False, ["a circle: textio/opening, textio/stream",
               '  textio/opening.h:1: #include "textio/stream.h"',
               '  textio/input.cc:2: #include "textio/opening.h"']),
    ("a source that only calls a header's function is a unit of its own", {
        "textio/stream.h": ([], "void NextByte();\n"),
        "textio/opening.h": (["textio/stream.h"], "bool EnsureInput();\n"),
        "textio/opening.cc": (["textio/opening.h"],
                              "bool EnsureInput() { return true; }\n"),
        "textio/reader.cc": (["textio/stream.h", "textio/opening.h"],
                             "void Read() {\n  NextByte();\n"
                             "  EnsureInput();\n}\n"),
    }, True, []),
    ("a backend's source is not in its interface's unit", {
        "platform/io.h": ([], "void Write();\n"),
        "platform/posix/handles.h": (["platform/io.h"], "int Handle();\n"),
        "platform/posix/io.cc": (["platform/io.h", "platform/posix/handles.h"],
                                 "void Write() { Handle(); }\n"),
    }, True, []),
    ("a source including its own header is no circle", {
        "textio/text.h": [],
        "textio/text.cc": ["textio/text.h"],
    }, True, []),
    ("an include of no file of the tree", {
        "textio/text.cc": ["textio/gone.h"],
    }, False, ['textio/text.cc:1: #include "textio/gone.h": '
               "no such file under the source root"]),
    ("a file outside every layer", {
        "helpers/helper.h": [],
    }, False, ["helpers/helper.h: not in a layer"]),
]


def make_tree(root, files):
    for path, contents in files.items():
        includes, code = (contents if isinstance(contents, tuple)
                          else (contents, "int x;\n"))
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as source:
            for target in includes:
                source.write(f'#include "{target}"\n')
            # System includes are not the check's.
            source.write("#include <cstdint>\n\n// Not code: f() {\n")
            source.write(code)


class CheckLayersTest(unittest.TestCase):

    def test_cases(self):
        for name, files, passes, expected_lines in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, files)
                run = subprocess.run([sys.executable, SCRIPT, root],
                                     capture_output=True, text=True,
                                     timeout=60)
                self.assertEqual(run.returncode, 0 if passes else 1,
                                 run.stdout + run.stderr)
                lines = run.stdout.splitlines()
                if passes:
                    self.assertEqual(lines, [])
                for line in expected_lines:
                    self.assertTrue(any(l.startswith(line) for l in lines),
                                    f"{line!r} not in {lines}")

    def test_a_missing_folder_is_an_error_of_its_own(self):
        with tempfile.TemporaryDirectory() as root:
            run = subprocess.run(
                [sys.executable, SCRIPT, os.path.join(root, "none")],
                capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 2)
        self.assertIn("no such folder", run.stderr)


if __name__ == "__main__":
    unittest.main()
