"""The check every table script's --check must pass: a file the script made
passes, and the same file with one line edited by hand fails, its diff
showing the line as edited and as made."""

import os
import subprocess
import sys
import tempfile


def run(script, *arguments):
    return subprocess.run([sys.executable, script, *arguments],
                          capture_output=True, text=True)


def assert_check_catches_hand_edit(test, script, file_name, text, edited):
    """test: a unittest.TestCase. text: what the made file holds once, its
    last line (or the start of it) the one edited; edited: what the hand
    edit turns it into."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, file_name)
        test.assertEqual(run(script, "--output", path).returncode, 0)
        test.assertEqual(run(script, "--check", "--output", path).returncode,
                         0)
        with open(path) as f:
            made = f.read()
        test.assertEqual(made.count(text), 1)
        with open(path, "w") as f:
            f.write(made.replace(text, edited))
        result = run(script, "--check", "--output", path)
        test.assertEqual(result.returncode, 1)
        diff = result.stdout.splitlines()
        for sign, line in (("-", edited), ("+", text)):
            last = line.splitlines()[-1].strip()
            test.assertTrue(
                any(d.startswith(sign) and last in d for d in diff),
                "no %s line with %r in:\n%s" % (sign, last, result.stdout))
