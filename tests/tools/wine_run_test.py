#!/usr/bin/env python3
"""The rerun rule for runs that wine itself breaks, in tools/wine_run.sh and
tests/support/wine_rerun.py alike: a run is run again, up to twice, only when
wine died by a signal or could not start the program; any other end is the
program's own and is given back at once. wine_run.sh meets a stand-in `wine`
on PATH that plays one scripted run a call."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, os.pardir, os.pardir, "tools", "wine_run.sh")
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from wine_rerun import run_until_wine_lives  # noqa: E402

START_FAILURE = ("Application could not be started, or no application "
                 "associated with the specified file.\r\n"
                 "ShellExecuteEx failed: Internal error.\r\n\r\n")

# A run: what it writes on standard output and how it ends (an exit code,
# or a negative signal number).
SEGV = -11

# Each case: the runs the stand-in plays in turn, the exit code given back,
# how many runs were made, and whether the caller was told of a rerun.
CASES = [
    ("a run of the program's own", [("out", 0)], 0, 1, False),
    ("the program's own failure with 1", [("EInOutError", 1)], 1, 1, False),
    ("the program's own exit code 3", [("", 3)], 3, 1, False),
    ("wine cannot start it once", [(START_FAILURE, 1), ("out", 0)], 0, 2,
     True),
    ("wine dies by a signal, then cannot start it",
     [("", SEGV), (START_FAILURE, 1), ("out", 0)], 0, 3, True),
    ("wine cannot start it three times", [(START_FAILURE, 1)] * 3, 1, 3,
     True),
    ("the message with another exit code is the program's",
     [(START_FAILURE, 2)], 2, 1, False),
]

FAKE_WINE = r"""#!/usr/bin/env bash
# Plays run number N (counted in $FAKE_DIR/count) of $FAKE_DIR/run.N.
n=$(( $(cat "$FAKE_DIR/count" 2>/dev/null || echo 0) + 1 ))
echo "$n" > "$FAKE_DIR/count"
cat "$FAKE_DIR/run.$n.out"
code=$(cat "$FAKE_DIR/run.$n.code")
if (( code < 0 )); then kill -"$(( -code ))" $$; fi
exit "$code"
"""


class WineRunTest(unittest.TestCase):
    def run_script(self, runs):
        with tempfile.TemporaryDirectory() as fake:
            wine = os.path.join(fake, "wine")
            with open(wine, "w") as f:
                f.write(FAKE_WINE)
            os.chmod(wine, os.stat(wine).st_mode | stat.S_IXUSR)
            for n, (out, code) in enumerate(runs, 1):
                with open(os.path.join(fake, f"run.{n}.out"), "w") as f:
                    f.write(out)
                with open(os.path.join(fake, f"run.{n}.code"), "w") as f:
                    f.write(str(code))
            env = dict(os.environ, FAKE_DIR=fake,
                       PATH=fake + os.pathsep + os.environ["PATH"])
            done = subprocess.run(["bash", SCRIPT, fake, "program.exe"],
                                  env=env, capture_output=True, timeout=60,
                                  stdin=subprocess.DEVNULL)
            with open(os.path.join(fake, "count")) as f:
                count = int(f.read())
        return done, count

    def test_cases(self):
        for name, runs, exit_code, count, told in CASES:
            with self.subTest(name):
                done, made = self.run_script(runs)
                self.assertEqual(done.returncode, exit_code, done.stderr)
                self.assertEqual(made, count)
                self.assertEqual(b"wine_run:" in done.stderr, told,
                                 done.stderr)
                # The last run's output is passed on as it was.
                self.assertTrue(done.stdout.endswith(
                    runs[made - 1][0].encode()), done.stdout)


class WineRerunTest(unittest.TestCase):
    def test_cases(self):
        for name, runs, exit_code, count, told in CASES:
            with self.subTest(name):
                played = iter(runs)
                results = []

                def run_once():
                    results.append(next(played))
                    return results[-1]

                result = run_until_wine_lives(
                    run_once, lambda r: r[1], lambda r: r[0].encode())
                self.assertEqual(result[1], exit_code)
                self.assertEqual(len(results), count)


if __name__ == "__main__":
    unittest.main()
