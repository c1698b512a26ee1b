#!/usr/bin/env python3
"""Runs the built program on the end-to-end cases of cases.json.

Each case gives the bytes of standard input (a JSON string whose characters
are the bytes, U+0000 to U+00FF), how standard input and output are connected,
and the exact standard output, standard error (or a pattern for it, where an
address varies) and exit code. The same table serves the Linux program and the
Windows one under wine.

    run_cases.py --program PATH [--platform posix|win32] [--case NAME]...
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
from wine_rerun import run_until_wine_lives  # noqa: E402

# A case takes well under a second (half a second under qemu or wine), so a
# program that does not end in these many seconds hangs; a slow host's
# emulator gets three times as long.
NATIVE_TIMEOUT_SECONDS = 10
EMULATED_TIMEOUT_SECONDS = 3 * NATIVE_TIMEOUT_SECONDS
# What "{prompt}" in an expected standard output stands for.
PROMPT = "Zadej 2 cisla: "


def as_bytes(text):
    return text.encode("latin-1")


def launch(command, case, work, timeout):
    """Runs one case; returns (stdout bytes, stderr bytes, exit code), the
    exit code None when the program did not end within timeout seconds (it is
    killed)."""
    stdin_data = as_bytes(case["stdin"])
    stdin_kind = case["stdin_kind"]
    stdout_kind = case["stdout_kind"]
    stdin_arg = subprocess.PIPE
    preexec = None
    if stdin_kind == "file":
        path = os.path.join(work, "input")
        with open(path, "wb") as f:
            f.write(stdin_data)
        stdin_arg = open(path, "rb")
    elif stdin_kind == "directory":
        stdin_arg = os.open(work, os.O_RDONLY | os.O_DIRECTORY)
    elif stdin_kind == "closed":
        stdin_arg = subprocess.DEVNULL  # closed in the child below

    stdout_arg = subprocess.PIPE
    out_path = os.path.join(work, "output")
    if stdout_kind == "file":
        stdout_arg = open(out_path, "wb")
    elif stdout_kind == "gone":
        read_end, write_end = os.pipe()
        os.close(read_end)
        stdout_arg = write_end

    closing = []
    if stdin_kind == "closed":
        closing.append(0)
    if stdout_kind == "closed":
        closing.append(1)
    if closing:
        def preexec():
            for fd in closing:
                os.close(fd)

    process = subprocess.Popen(command, stdin=stdin_arg, stdout=stdout_arg,
                               stderr=subprocess.PIPE, preexec_fn=preexec)
    if stdout_kind == "gone":
        os.close(stdout_arg)
    elif stdout_kind == "file":
        stdout_arg.close()
    if stdin_kind == "directory":
        os.close(stdin_arg)
    elif stdin_kind == "file":
        stdin_arg.close()
    # communicate passes over a broken pipe: the program may end before it
    # has read all of its input.
    try:
        stdout, stderr = process.communicate(
            input=stdin_data if stdin_kind == "pipe" else None,
            timeout=timeout)
        code = process.returncode
    except subprocess.TimeoutExpired:
        process.kill()
        stdout, stderr = process.communicate()
        code = None
    if stdout_kind == "file":
        with open(out_path, "rb") as f:
            stdout = f.read()
    return stdout or b"", stderr, code


def run(command, case, wine, timeout):
    def run_once():
        with tempfile.TemporaryDirectory() as work:
            return launch(command, case, work, timeout)
    if not wine:
        return run_once()
    return run_until_wine_lives(run_once, lambda result: result[2],
                                lambda result: result[0])


def check(case, result, module, digits, timeout):
    stdout, stderr, code = result
    problems = []
    if code is None:
        return [f"no end within {timeout} s: killed"]
    want_out = as_bytes(case["stdout"].replace("{prompt}", PROMPT))
    if stdout != want_out:
        problems.append(f"stdout {stdout!r}, want {want_out!r}")
    if "stderr_regex" in case:
        pattern = case["stderr_regex"].replace("{module}", re.escape(module))
        pattern = pattern.replace("{digits}", str(digits))
        if not re.fullmatch(as_bytes(pattern), stderr):
            problems.append(f"stderr {stderr!r} does not match {pattern!r}")
    elif stderr != as_bytes(case["stderr"]):
        problems.append(f"stderr {stderr!r}, want {case['stderr']!r}")
    if code != case["exit"]:
        problems.append(f"exit code {code}, want {case['exit']}")
    return problems


def emulator_words():
    """The cross build's emulator, which runs the program (NEJVETSI_EMULATOR,
    one command line), or nothing on a native build."""
    return shlex.split(os.environ.get("NEJVETSI_EMULATOR", ""))


def address_digits(program, platform):
    """Hexadecimal digits of an address in the program's reports: those of
    its pointer width, read from the ELF class (byte 4: 1 is 32-bit, 2 is
    64-bit) or from the PE optional header's magic (0x10B PE32, 0x20B
    PE32+)."""
    with open(program, "rb") as f:
        image = f.read(4096)
    if platform == "win32":
        header = int.from_bytes(image[0x3C:0x40], "little")
        magic = int.from_bytes(image[header + 24:header + 26], "little")
        return 16 if magic == 0x20B else 8
    return 8 if image[4] == 1 else 16


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--platform", default="posix")
    parser.add_argument("--wine", default=None, help="run the program with it")
    parser.add_argument("--case", action="append", default=[])
    args = parser.parse_args()

    with open(os.path.join(HERE, "cases.json")) as f:
        cases = json.load(f)
    if args.case:
        cases = [c for c in cases if c["name"] in args.case]
        if not cases:
            print(f"no case named {args.case}")
            return 2
    if args.wine:
        command = [args.wine, args.program]
    else:
        command = emulator_words() + [args.program]
    timeout = (EMULATED_TIMEOUT_SECONDS if len(command) > 1
               else NATIVE_TIMEOUT_SECONDS)
    module = os.path.basename(args.program)
    digits = address_digits(args.program, args.platform)

    passed = failed = skipped = 0
    for case in cases:
        if args.platform not in case["platforms"]:
            print(f"SKIP {case['name']}: {case.get('why_not', 'not here')}")
            skipped += 1
            continue
        problems = check(case, run(command, case, args.wine, timeout), module,
                         digits, timeout)
        if problems:
            failed += 1
            print(f"FAIL {case['name']}")
            for problem in problems:
                print(f"     {problem}")
        else:
            passed += 1
            print(f"ok   {case['name']}")
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
