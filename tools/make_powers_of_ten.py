#!/usr/bin/env python3
"""Makes the table of powers of ten that reading and writing reals scale by.

Each entry is an exact power of ten rounded once to the 80-bit extended
format: a 64-bit significand with its integer bit, to nearest, ties to even.
The powers are exact integers, so the rounding is exact too, and before
anything is written every entry is checked once more, another way: as a
fraction against the exact power and against both of its neighbours in the
format.

    tools/make_powers_of_ten.py [--output FILE]   writes the table
    tools/make_powers_of_ten.py --check [--output FILE]

With --check nothing is written: the exit code is 1, with a note, when the
file differs from what the script would make. FILE is
src/textio/powers_of_ten_table.inc unless given: the entries of PowersOfTen
(src/textio/powers_of_ten.h), which powers_of_ten.cc includes into the
array's definition.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_source  # noqa: E402
from fractions import Fraction

BIAS = 16383  # the extended format's exponent bias
WIDTH = 64    # significand bits, the integer bit included

# The table's layout, in the order of its indices (kFineIndex, kMiddleIndex,
# kCoarseIndex in powers_of_ten.h): every exponent below 5120 is a sum of at
# most one of each group, so that scaling takes at most three steps.
GROUPS = (
    ("fine", "10^i, i = 0 .. 31", [i for i in range(32)]),
    ("middle", "10^(32 j), j = 1 .. 15", [32 * j for j in range(1, 16)]),
    ("coarse", "10^(512 k), k = 1 .. 9", [512 * k for k in range(1, 10)]),
)

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.normpath(os.path.join(HERE, os.pardir, "src", "textio",
                                     "powers_of_ten_table.inc"))
SCRIPT = "tools/make_powers_of_ten.py"


def to_extended(n):
    """The positive integer n rounded to nearest, ties to even, in the
    extended format: (biased exponent, significand)."""
    top = n.bit_length() - 1  # 2^top <= n < 2^(top + 1)
    if top < WIDTH:
        return BIAS + top, n << (WIDTH - 1 - top)
    dropped = top - (WIDTH - 1)
    kept, below = divmod(n, 1 << dropped)
    half = 1 << (dropped - 1)
    if below > half or (below == half and kept & 1):
        kept += 1
        if kept == 1 << WIDTH:  # carried into the next binade
            kept >>= 1
            top += 1
    return BIAS + top, kept


def value_of(exponent, significand):
    """The exact value of an extended (biased exponent, significand)."""
    return Fraction(significand) * Fraction(2) ** (exponent - BIAS - WIDTH + 1)


def check_entry(power, exponent, significand):
    """Raises ValueError unless (exponent, significand) is 10^power rounded to
    nearest, ties to even: no neighbour in the format is nearer, and a
    neighbour as near means this significand is even."""
    if not (1 << (WIDTH - 1)) <= significand < (1 << WIDTH):
        raise ValueError(f"10^{power}: significand {significand:X} not normal")
    exact = Fraction(10) ** power
    error = abs(value_of(exponent, significand) - exact)
    below = ((exponent, significand - 1) if significand > 1 << (WIDTH - 1)
             else (exponent - 1, (1 << WIDTH) - 1))
    above = ((exponent, significand + 1) if significand < (1 << WIDTH) - 1
             else (exponent + 1, 1 << (WIDTH - 1)))
    for neighbour in (below, above):
        other = abs(value_of(*neighbour) - exact)
        if other < error or (other == error and significand & 1):
            raise ValueError(f"10^{power}: {exponent:04X} {significand:016X} "
                             f"is not the nearest; {neighbour[0]:04X} "
                             f"{neighbour[1]:016X} is")


def table_text():
    """The text of the table file."""
    entries = []
    first_inexact = None
    for name, description, powers in GROUPS:
        entries.append(f"    // {name}: {description}\n")
        for power in powers:
            exponent, significand = to_extended(10 ** power)
            check_entry(power, exponent, significand)
            if first_inexact is None and value_of(exponent,
                                                  significand) != 10 ** power:
                first_inexact = power
            entries.append(f"    Extended(0x{exponent:04X}, "
                           f"0x{significand:016X}),  // 10^{power}\n")
    header = (
        f"// Made by {SCRIPT} from exact integers; do not edit: run\n"
        "// the script again. The tests run it with --check, and fail when this\n"
        "// file is not what it makes.\n"
        "//\n"
        "// The entries of PowersOfTen (powers_of_ten.h), included into the\n"
        "// array's definition: each the exact power of ten rounded once to\n"
        "// nearest, ties to even; from 10^"
        f"{first_inexact} on they are not exact.\n")
    return header + "".join(entries)


if __name__ == "__main__":
    sys.exit(generated_source.main(__doc__.split("\n")[0], TABLE, SCRIPT,
                                   table_text))
