#!/usr/bin/env python3
"""The real program under hostile settings: resource limits, signals from
other processes, failing and short system calls, failing allocations.

Each group is one CTest test. A group whose tool or right is missing prints
"SKIP <group>: <why>" and counts as skipped; it never passes silently.

    settings_test.py --program PATH --group NAME [--dynamic-program PATH]
                     [--malloc-shim PATH] [--sanitized]

--dynamic-program is the same program linked dynamically (valgrind and the
allocation shim need one); --malloc-shim the LD_PRELOAD library that fails
chosen allocations.
"""
import argparse
import os
import re
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program_runs as pr  # noqa: E402
import stack_sweep  # noqa: E402
import allocation_sweep  # noqa: E402


class Skip(Exception):
    pass


class Checks:
    """Collects the problems of one group."""

    def __init__(self):
        self.problems = []
        self.cases = 0

    def expect(self, name, result, stdout=None, stdout_regex=None,
               stderr=b"", stderr_regex=None, status=0, cpu_below=None):
        wrong = []
        if stdout is not None and result.stdout != stdout:
            wrong.append(f"stdout {result.stdout!r}, want {stdout!r}")
        if stdout_regex is not None and not re.fullmatch(stdout_regex,
                                                         result.stdout):
            wrong.append(f"stdout {result.stdout!r} does not match "
                         f"{stdout_regex!r}")
        if stderr_regex is not None:
            if not re.fullmatch(stderr_regex, result.stderr):
                wrong.append(f"stderr {result.stderr!r} does not match "
                             f"{stderr_regex!r}")
        elif stderr is not None and result.stderr != stderr:
            wrong.append(f"stderr {result.stderr!r}, want {stderr!r}")
        if result.status != status:
            wrong.append(f"ended {result.status}, want {status}")
        if cpu_below is not None and result.cpu_seconds >= cpu_below:
            wrong.append(f"{result.cpu_seconds:.3f} s of CPU, "
                         f"want below {cpu_below} s")
        self.note(name, wrong)

    def note(self, name, wrong):
        self.cases += 1
        if wrong:
            self.problems.append((name, wrong))
            print(f"FAIL {name}")
            for line in wrong:
                print(f"     {line}")
        else:
            print(f"ok   {name}")


# --- file-size limit ------------------------------------------------------

def group_file_size_limit(args, checks):
    """A write beyond RLIMIT_FSIZE fails with EFBIG (223) instead of ending
    the process with SIGXFSZ, and is handled as any failed write."""
    module = os.path.basename(args.program)
    cases = [
        # (name, limit in bytes, input, file contents, stderr pattern, status)
        ("normal_limit_0", 0, pr.NORMAL_INPUT, b"", None, 0),
        ("error_limit_0", 0, pr.ERROR_INPUT, b"", None, 0),
        ("escaping_limit_0", 0, pr.ESCAPING_INPUT, b"",
         pr.report_pattern(module, b"EInOutError", b"I/O error 223."), 1),
        # The final close's one write is cut at the limit: what fits is
        # kept, the rest is lost with the failed second write.
        ("normal_limit_20", 20, pr.NORMAL_INPUT, pr.NORMAL_OUTPUT[:20],
         None, 0),
    ]
    for name, limit, stdin, contents, err_regex, status in cases:
        # Standard error stays a pipe, which the limit does not touch.
        with tempfile.TemporaryFile() as out:
            result = pr.run([args.program], stdin, stdout=out,
                            preexec=pr.limits_preexec(
                                {resource.RLIMIT_FSIZE: limit}))
            out.seek(0)
            result.stdout = out.read()
        checks.expect(name, result, stdout=contents,
                      stderr=None if err_regex else b"",
                      stderr_regex=err_regex, status=status)


# --- signals sent by other processes --------------------------------------

def group_sent_signals(args, checks):
    """A fault signal that another process sent is no fault: the program
    dies of it as it would without a handler, and writes nothing."""
    senders = [("kill", os.kill), ("sigqueue", pr.sigqueue)]
    for number in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE,
                   signal.SIGILL):
        for sender_name, send in senders:
            process = subprocess.Popen(
                [args.program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, env=pr.minimal_env(),
                preexec_fn=pr.limits_preexec())
            # The program is waiting for its input by now, its handlers in
            # place; were it not yet, the default action is the same.
            time.sleep(0.15)
            send(process.pid, number)
            stdout, stderr = process.communicate(timeout=pr.RUN_TIMEOUT_SECONDS)
            result = pr.Result(stdout, stderr, process.returncode, 0.0)
            checks.expect(f"{sender_name}_{pr.signal_name(number)}", result,
                          stdout=b"", stderr=b"", status=-number)


# --- waits ----------------------------------------------------------------

WAIT_SECONDS = 0.8
# Near zero: a spinning wait uses all of the WAIT_SECONDS. The sanitizer
# build's start-up alone takes a good part of a tenth.
WAIT_CPU_SECONDS = 0.25


# How long the program is given to start and block in its first wait.
START_SECONDS = 0.3


def waiting_run(program, side, poll_fails):
    """The normal dialogue with standard input (side "in") or output
    ("out") a non-blocking pipe on which the program must wait WAIT_SECONDS.

    With poll_fails, the program's descriptor limit is lowered to 0 once it
    has started (a dynamically linked program could not even load its
    libraries under it), so that its next poll() fails with EINVAL."""
    read_end, write_end = os.pipe()

    def lower_limit(process):
        if poll_fails:
            resource.prlimit(process.pid, resource.RLIMIT_NOFILE, (0, 0))

    if side == "in":
        os.set_blocking(read_end, False)
        process = subprocess.Popen(
            [program], stdin=read_end, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=pr.minimal_env(),
            preexec_fn=pr.limits_preexec())
        os.close(read_end)
        time.sleep(START_SECONDS)
        lower_limit(process)
        # The first byte ends the wait the program began under the old
        # limit; the next read waits under the new one.
        os.write(write_end, pr.NORMAL_INPUT[:1])
        time.sleep(WAIT_SECONDS)
        os.write(write_end, pr.NORMAL_INPUT[1:])
        os.close(write_end)
        status, cpu = pr.wait_for(process)
        return pr.Result(process.stdout.read(), process.stderr.read(),
                         status, cpu)
    # A full pipe: the program's one write at its end waits for the reader.
    os.set_blocking(write_end, False)
    filled = b""
    try:
        while True:
            filled += b"x" * os.write(write_end, b"x" * 65536)
    except BlockingIOError:
        pass
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen(
            [program], stdin=subprocess.PIPE, stdout=write_end, stderr=err,
            env=pr.minimal_env(), preexec_fn=pr.limits_preexec())
        os.close(write_end)
        time.sleep(START_SECONDS)  # blocked reading its input by now
        lower_limit(process)
        process.stdin.write(pr.NORMAL_INPUT)
        process.stdin.close()
        time.sleep(WAIT_SECONDS)
        data = b""
        while chunk := os.read(read_end, 65536):
            data += chunk
        os.close(read_end)
        status, cpu = pr.wait_for(process)
        err.seek(0)
        return pr.Result(data[len(filled):], err.read(), status, cpu)


# At most this many polls in a wait that poll() interrupts every time: a
# wait that calls it again at once makes thousands in WAIT_SECONDS.
INTERRUPTED_POLLS_AT_MOST = 10


def interrupted_wait_run(program):
    """The normal dialogue with standard input an empty non-blocking pipe,
    every poll() failing with EINTR (strace's injection), and the input
    coming WAIT_SECONDS later. Returns the result and the number of polls
    the program made."""
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)
    with tempfile.TemporaryDirectory() as work:
        trace = os.path.join(work, "trace")
        process = subprocess.Popen(
            [pr.tool("strace"), "-o", trace, "-e", "trace=poll,ppoll",
             "-e", "inject=poll,ppoll:error=EINTR", program],
            stdin=read_end, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=pr.minimal_env())
        os.close(read_end)
        time.sleep(START_SECONDS + WAIT_SECONDS)
        os.write(write_end, pr.NORMAL_INPUT)
        os.close(write_end)
        status, cpu = pr.wait_for(process)
        result = pr.Result(process.stdout.read(), process.stderr.read(),
                           status, cpu)
        with open(trace) as f:
            polls = sum(1 for line in f if re.match(r"p?poll\(", line))
    return result, polls


def group_waits(args, checks):
    """Waiting on a non-blocking standard handle never spins, whether poll()
    works or fails."""
    for side in ("in", "out"):
        for poll_fails, label in ((False, "poll_works"), (True, "poll_fails")):
            if poll_fails and args.sanitized:
                # Its checks open descriptors of their own (a pipe to probe
                # memory) and fail without one.
                print(f"skip std{side}_nonblocking_{label}: the sanitizer's "
                      "run-time cannot work without file descriptors")
                continue
            checks.expect(f"std{side}_nonblocking_{label}",
                          waiting_run(args.program, side, poll_fails),
                          stdout=pr.NORMAL_OUTPUT, cpu_below=WAIT_CPU_SECONDS)
    # An interrupted wait reads again, and one interrupted every time gives
    # way to sleeps: the input that comes later is read.
    if pr.strace_usable():
        print(f"skip stdin_nonblocking_poll_interrupted: {pr.strace_usable()}")
        return
    result, polls = interrupted_wait_run(args.program)
    checks.expect("stdin_nonblocking_poll_interrupted", result,
                  stdout=pr.NORMAL_OUTPUT)
    checks.note("stdin_nonblocking_poll_interrupted_polls",
                [] if polls <= INTERRUPTED_POLLS_AT_MOST else
                [f"{polls} polls, want at most {INTERRUPTED_POLLS_AT_MOST}"])


# --- failed and short system calls, closed and odd handles ----------------

def group_fault_injection(args, checks):
    """Failed and short reads and writes (strace's fault injection), a full
    device, closed handles: each ends as a failed read or write does."""
    module = os.path.basename(args.program)
    unusable = pr.strace_usable()
    if unusable:
        raise Skip(unusable)

    def report(message):
        return pr.report_pattern(module, b"EInOutError", message)

    # Standard input and output are files, named to strace (-P) so that the
    # injection meets only the program's own reads and writes of them, never
    # those of a dynamic loader or a sanitizer's run-time. Everything is
    # written at the final close, in one write, whose failure loses it
    # silently. The escaping run's report first hands the waiting output
    # over, and reports that failure in place of its own exception.
    cases = [
        # (name, injection, input, stdout, stderr pattern, status)
        ("read_eio_normal", "read:error=EIO:when=1", pr.NORMAL_INPUT,
         pr.PROMPT + b"EInOutError: I/O error 1117\r\n", None, 0),
        ("write_enospc_normal", "write:error=ENOSPC:when=1", pr.NORMAL_INPUT,
         b"", None, 0),
        ("write_enospc_escaping", "write:error=ENOSPC:when=1",
         pr.ESCAPING_INPUT, b"", report(b"I/O error 112."), 1),
        ("write_epipe_escaping", "write:error=EPIPE:when=1",
         pr.ESCAPING_INPUT, b"", report(b"I/O error 232."), 1),
        ("write_efbig_escaping", "write:error=EFBIG:when=1",
         pr.ESCAPING_INPUT, b"", report(b"I/O error 223."), 1),
        # A short write (1 byte taken, none written) is continued with the
        # rest.
        ("write_short_normal", "write:retval=1:when=1", pr.NORMAL_INPUT,
         pr.NORMAL_OUTPUT[1:], None, 0),
        ("write_short_error", "write:retval=1:when=1", pr.ERROR_INPUT,
         pr.ERROR_OUTPUT[1:], None, 0),
    ]
    with tempfile.TemporaryDirectory() as work:
        in_path = os.path.join(work, "input")
        out_path = os.path.join(work, "output")
        for name, inject, stdin, stdout, err_regex, status in cases:
            with open(in_path, "wb") as f:
                f.write(stdin)
            with open(in_path, "rb") as f_in, open(out_path, "wb") as f_out:
                result = pr.run(
                    [pr.tool("strace"), "-o", "/dev/null", "-P", in_path,
                     "-P", out_path, "-e", "trace=read,write", "-e",
                     "inject=" + inject, args.program], f_in, stdout=f_out)
            with open(out_path, "rb") as f:
                result.stdout = f.read()
            checks.expect(name, result, stdout=stdout,
                          stderr=None if err_regex else b"",
                          stderr_regex=err_regex, status=status)

    # Short reads: the input arrives one byte a read.
    process = subprocess.Popen([args.program], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=pr.minimal_env())
    for byte in pr.NORMAL_INPUT:
        process.stdin.write(bytes([byte]))
        process.stdin.flush()
        time.sleep(0.01)
    stdout, stderr = process.communicate(timeout=pr.RUN_TIMEOUT_SECONDS)
    checks.expect("read_one_byte_at_a_time",
                  pr.Result(stdout, stderr, process.returncode, 0.0),
                  stdout=pr.NORMAL_OUTPUT)

    # /dev/full as standard output: a character device, so the prompt is
    # written at once; its check fails, and so does the handler's line.
    for name, stdin in (("normal", pr.NORMAL_INPUT),
                        ("escaping", pr.ESCAPING_INPUT)):
        with open("/dev/full", "wb") as full:
            checks.expect(f"dev_full_{name}",
                          pr.run([args.program], stdin, stdout=full),
                          stdout=b"", stderr=None,
                          stderr_regex=report(b"I/O error 112."), status=1)

    # Closed handles: standard error closed loses the report and nothing
    # else; all three closed lose everything.
    checks.expect("closed_stderr_escaping",
                  pr.run([args.program], pr.ESCAPING_INPUT,
                         preexec=pr.limits_preexec(close_fds=(2,))),
                  stdout=pr.ESCAPING_OUTPUT, stderr=b"", status=1)
    checks.expect("closed_all_three",
                  pr.run([args.program], pr.NORMAL_INPUT,
                         preexec=pr.limits_preexec(close_fds=(0, 1, 2))),
                  stdout=b"", stderr=b"", status=1)


# --- a small stack ---------------------------------------------------------

def group_small_stack(args, checks):
    stack_sweep.run_group(args, checks, Skip)


# --- memcheck ---------------------------------------------------------------

def group_memcheck(args, checks):
    """No memory error and no leak in a normal, an error and an escaping
    run (the dynamically linked program: valgrind cannot judge the static
    one's C library start-up)."""
    if not args.dynamic_program:
        raise Skip("no dynamically linked, unsanitized program in this build")
    if pr.tool("valgrind") is None:
        raise Skip("valgrind is not installed")
    module = os.path.basename(args.dynamic_program)
    runs = [("normal", pr.NORMAL_INPUT, pr.NORMAL_OUTPUT, b"", 0),
            ("error", pr.ERROR_INPUT, pr.ERROR_OUTPUT, b"", 0),
            ("escaping", pr.ESCAPING_INPUT, pr.ESCAPING_OUTPUT,
             pr.escaping_report(module), 1)]
    for name, stdin, stdout, err_regex, status in runs:
        with tempfile.NamedTemporaryFile() as log:
            # A leak is a block that nothing points to any more at the
            # exit; what the run keeps for its whole length (the message
            # texts read once) is still reachable then, and no leak.
            kinds = "definite,indirect,possible"
            command = ["valgrind", "--quiet", "--leak-check=full",
                       f"--show-leak-kinds={kinds}",
                       f"--errors-for-leak-kinds={kinds}",
                       "--error-exitcode=99", f"--log-file={log.name}",
                       args.dynamic_program]
            result = pr.run(command, stdin)
            found = open(log.name, "rb").read()
        wrong = []
        if result.stdout != stdout:
            wrong.append(f"stdout {result.stdout!r}, want {stdout!r}")
        if (re.fullmatch(err_regex, result.stderr) is None if err_regex else
                result.stderr != b""):
            wrong.append(f"stderr {result.stderr!r}")
        if result.status != status:
            wrong.append(f"ended {result.status}, want {status} "
                         "(99: valgrind found errors)")
        if found.strip():
            wrong.append("valgrind: " + found.decode(errors="replace"))
        checks.note(f"memcheck_{name}", wrong)


# --- failing allocations ----------------------------------------------------

def group_allocation_failure(args, checks):
    allocation_sweep.run_group(args, checks, Skip)


# --- the language files and the program's path ----------------------------

def crafted_language_file():
    """A valid resource file, 3 MB, made to cost a reader that is not linear
    in its size: 65,535 sections, the resources in the last of them, and
    65,535 string blocks, all sharing one language entry and one block: its
    eighth text is "Crafted", the others empty. The message of I/O error
    106 (text 65527, the eighth of its block) reads "Crafted" when the file
    is read; every other text stays the program's own."""
    sections = 65535
    optional_size = 224  # PE32
    table_at = 64 + 4 + 20 + optional_size
    resources_at = (table_at + sections * 40 + 511) // 512 * 512
    base = 0x100000  # above every small section
    # The tree: root, the string type's directory, one language directory,
    # one data entry, one block.
    type_dir = 16 + 8
    lang_dir = type_dir + 16 + sections * 8
    data_entry = lang_dir + 16 + 8
    block = data_entry + 16
    tree = bytearray()
    tree += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1)
    tree += struct.pack("<II", 6, 0x80000000 | type_dir)
    tree += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, sections)
    for entry in range(sections):
        # Block ids run 1 to 4096 (the last that holds an id) and again:
        # a block named twice is looked up by its first entry.
        tree += struct.pack("<II", entry % 4096 + 1, 0x80000000 | lang_dir)
    tree += struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1)
    tree += struct.pack("<II", 0x409, data_entry)
    texts = bytes(7 * 2) + struct.pack("<H", 7) + "Crafted".encode(
        "utf-16-le") + bytes(8 * 2)
    tree += struct.pack("<IIII", base + block, len(texts), 0, 0)
    tree += texts

    head = bytearray(b"MZ" + bytes(0x3A) + struct.pack("<I", 64))
    head += b"PE\0\0"
    head += struct.pack("<HHIIIHH", 0x14C, sections, 0, 0, 0, optional_size,
                        0x2102)
    optional = bytearray(optional_size)
    struct.pack_into("<H", optional, 0, 0x10B)
    struct.pack_into("<I", optional, 92, 16)  # data directories
    struct.pack_into("<II", optional, 96 + 2 * 8, base, len(tree))
    head += optional
    for i in range(1, sections):
        # Tiny sections below the resources, each passed over in a search.
        head += struct.pack("<8sIIIIIIHHI", b".s", 1, i * 16, 1, 0, 0, 0, 0,
                            0, 0)
    head += struct.pack("<8sIIIIIIHHI", b".rsrc", len(tree), base, len(tree),
                        resources_at, 0, 0, 0, 0, 0x40000040)
    head += bytes(resources_at - len(head))
    return bytes(head + tree)


def group_language_files(args, checks):
    """Language files that are no resource file or are made to be slow:
    passed over or read in time linear in their size."""
    with tempfile.TemporaryDirectory() as folder:
        # With an extension of its own, so that the file beside it is looked
        # for whether or not a name without one gets one added.
        program = os.path.join(folder, "nejvetsi.bin")
        with open(args.program, "rb") as src, open(program, "wb") as dst:
            dst.write(src.read())
        os.chmod(program, 0o755)
        language_file = os.path.join(folder, "nejvetsi.ENU")
        if args.sanitized:
            print("skip random_8mb_language_file_limit_4000k: a "
                  "sanitizer's shadow memory needs far more address space")
        else:
            with open(language_file, "wb") as junk:
                junk.write(os.urandom(8 * 1024 * 1024))
            checks.expect("random_8mb_language_file_limit_4000k",
                          pr.run([program], pr.ERROR_INPUT,
                                 preexec=pr.limits_preexec(
                                     {resource.RLIMIT_AS: 4000 * 1024})),
                          stdout=pr.ERROR_OUTPUT)
        with open(language_file, "wb") as crafted:
            crafted.write(crafted_language_file())
        # Linear work on 3 MB is some milliseconds; the search of every
        # section for every block took seconds.
        checks.expect("65535_sections_and_blocks_in_linear_time",
                      pr.run([program], pr.ERROR_INPUT, timeout=10),
                      stdout=pr.PROMPT + b"EInOutError: Crafted\r\n",
                      cpu_below=1.5 if args.sanitized else 0.5)


def group_no_proc_self_exe(args, checks):
    """Without /proc/self/exe the report still names the module and gives
    the address within it."""
    unusable = pr.strace_usable()
    if unusable:
        raise Skip(unusable)
    plain = pr.run([args.program], pr.ESCAPING_INPUT)
    failing = pr.run([pr.tool("strace"), "-o", "/dev/null", "-e",
                      "trace=readlink,readlinkat", "-e",
                      "inject=readlink,readlinkat:error=ENOENT",
                      args.program], pr.ESCAPING_INPUT)
    if args.sanitized:
        # The sanitizer's run-time reads the link too, and warns that it
        # could not: its lines are no part of the program's report.
        failing.stderr = re.sub(rb"==\d+==[^\n]*\n", b"", failing.stderr)
    checks.expect("readlink_fails_same_report", failing,
                  stdout=pr.ESCAPING_OUTPUT, stderr=plain.stderr, status=1)


GROUPS = {
    "file_size_limit": group_file_size_limit,
    "sent_signals": group_sent_signals,
    "waits": group_waits,
    "fault_injection": group_fault_injection,
    "small_stack": group_small_stack,
    "memcheck": group_memcheck,
    "allocation_failure": group_allocation_failure,
    "language_files": group_language_files,
    "no_proc_self_exe": group_no_proc_self_exe,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--dynamic-program")
    parser.add_argument("--malloc-shim")
    parser.add_argument("--sanitized", action="store_true",
                        help="the program is a sanitizer build")
    parser.add_argument("--group", action="append", choices=sorted(GROUPS))
    args = parser.parse_args()
    failed = False
    for group in args.group or sorted(GROUPS):
        checks = Checks()
        try:
            GROUPS[group](args, checks)
        except Skip as why:
            print(f"SKIP {group}: {why}")
            continue
        print(f"{group}: {checks.cases} checked, "
              f"{len(checks.problems)} failed")
        failed = failed or bool(checks.problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
