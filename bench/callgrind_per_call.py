#!/usr/bin/env python3
"""Instructions per call of the named functions in a callgrind output file.

  callgrind_per_call.py callgrind.out REGEX...

For every function whose name matches one of the regular expressions (whole
name), prints the number of calls made to it and the mean inclusive count of
instructions a call: what the function and everything it calls executed.
"""
import collections
import re
import sys


def main():
    path, patterns = sys.argv[1], sys.argv[2:]
    names = {}  # callgrind compresses names to "(id)" after their first use
    calls = collections.Counter()
    inclusive = collections.Counter()
    callee = None
    pending = None

    def name_of(token):
        match = re.match(r'\((\d+)\)(?: (.*))?', token)
        if match.group(2):
            names[match.group(1)] = match.group(2)
        return names[match.group(1)]

    with open(path) as lines:
        for line in lines:
            line = line.rstrip('\n')
            if line.startswith('cfn='):
                callee = name_of(line[4:])
            elif line.startswith('fn='):
                name_of(line[3:])
            elif line.startswith('calls='):
                pending = int(line[6:].split()[0])
            elif pending is not None and line[:1] in '0123456789+-*':
                # The line after calls= holds the inclusive cost of those calls.
                fields = line.split()
                calls[callee] += pending
                inclusive[callee] += int(fields[1]) if len(fields) > 1 else 0
                pending = None
    for pattern in patterns:
        for name in sorted(calls):
            if re.fullmatch(pattern, name):
                print(f'{name}\t{calls[name]}\t{inclusive[name] / calls[name]:.0f}')


if __name__ == '__main__':
    main()
