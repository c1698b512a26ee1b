"""Writes a generated source file, or checks that the checked-in one is
what its script makes: the common end of the tools that make tables."""

import argparse
import difflib
import sys


def main(description, default_output, script, make):
    """Parses --check and --output; writes make()'s text to the output, or
    with --check compares the file with it and prints a diff. Returns the
    exit code: 0 when written or the same, 1 when it differs or is
    unreadable."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--check", action="store_true",
                        help="compare the file with what would be made")
    parser.add_argument("--output", default=default_output)
    arguments = parser.parse_args()
    made = make()
    if not arguments.check:
        with open(arguments.output, "w", encoding="ascii", newline="\n") as f:
            f.write(made)
        return 0
    try:
        with open(arguments.output, encoding="ascii", newline="") as f:
            present = f.read()
    except (OSError, UnicodeDecodeError) as error:
        print("%s: %s" % (arguments.output, error))
        return 1
    if present == made:
        return 0
    print("%s differs from what %s makes (run it to make the file again):"
          % (arguments.output, script))
    sys.stdout.writelines(difflib.unified_diff(
        present.splitlines(True), made.splitlines(True),
        "checked in", "made", n=1))
    return 1
