"""Runs of the real program under a chosen setting, and the outputs that the
three standard inputs give.

A run gives its standard output and error, how it ended (the exit code, or
minus the signal that killed it) and the CPU time it used.
"""
import ctypes
import os
import re
import resource
import shutil
import signal
import subprocess
import time

PROMPT = b"Zadej 2 cisla: "

# The three runs every setting is tried with: one that ends normally, one
# whose error the dialogue handles, one whose exception escapes.
NORMAL_INPUT = b"3 4.5\n\n"
NORMAL_OUTPUT = PROMPT + b"Nejvetsi z cisel 3.000 4.500 je 4.500\r\n"
ERROR_INPUT = b"abc 4\n\n"
ERROR_OUTPUT = PROMPT + b"EInOutError: Invalid numeric input\r\n"
ESCAPING_INPUT = b"abc 1e400\n\n"
ESCAPING_OUTPUT = PROMPT + b"EOverflow: Floating point overflow\r\n"

RUN_TIMEOUT_SECONDS = 30

# personality(2): the stack, the heap and the mappings at the same place in
# every run, so that a stack limit makes the overflow fall at the same
# instruction each time.
ADDR_NO_RANDOMIZE = 0x0040000

_libc = ctypes.CDLL(None, use_errno=True)


def report_pattern(module, class_name, message):
    """The report of an escaped exception on standard error."""
    return (rb"Exception " + re.escape(class_name) + rb" in module " +
            re.escape(module.encode()) + rb" at [0-9A-F]{8,16}\.\r\n" +
            re.escape(message) + rb"\r\n\r\n")


def escaping_report(module):
    return report_pattern(module, b"EInOutError", b"Invalid numeric input.")


class Result:
    def __init__(self, stdout, stderr, status, cpu_seconds):
        self.stdout = stdout
        self.stderr = stderr
        self.status = status  # exit code, or -signal
        self.cpu_seconds = cpu_seconds

    def describe(self):
        if self.status is None:
            how = "no end in time: killed"
        elif self.status < 0:
            how = f"killed by signal {-self.status}"
        else:
            how = f"exit {self.status}"
        return (f"{how}, stdout {self.stdout!r}, stderr {self.stderr!r}, "
                f"{self.cpu_seconds:.3f} s CPU")


def limits_preexec(limits=None, no_randomize=False, close_fds=()):
    """A preexec_fn: rlimits {resource: soft=hard}, fixed layout, fds closed.
    No core files are left by the runs that die on purpose."""
    limits = dict(limits or {})
    limits.setdefault(resource.RLIMIT_CORE, 0)

    def preexec():
        if no_randomize:
            _libc.personality(ADDR_NO_RANDOMIZE)
        for fd in close_fds:
            os.close(fd)
        for which, value in limits.items():
            resource.setrlimit(which, (value, value))
    return preexec


def wait_for(process, timeout=RUN_TIMEOUT_SECONDS):
    """Waits for the child; returns (status, its CPU seconds), killing it
    after timeout (status None)."""
    deadline = time.monotonic() + timeout
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid != 0:
            process.returncode = os.waitstatus_to_exitcode(status)
            return (process.returncode, usage.ru_utime + usage.ru_stime)
        if time.monotonic() > deadline:
            process.kill()
            deadline = float("inf")
        time.sleep(0.002)


def children_cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(command, stdin_data, env=None, preexec=None, stdout=None,
        stderr=None, timeout=RUN_TIMEOUT_SECONDS):
    """Runs command with stdin_data on a pipe (or the file object given as
    stdin_data); stdout and stderr are pipes unless given. The runs are made
    one at a time, so the CPU time of the waited-for children is this one's."""
    feed = isinstance(stdin_data, bytes)
    cpu_before = children_cpu_seconds()
    process = subprocess.Popen(
        command,
        stdin=subprocess.PIPE if feed else stdin_data,
        stdout=subprocess.PIPE if stdout is None else stdout,
        stderr=subprocess.PIPE if stderr is None else stderr,
        env=env if env is not None else minimal_env(),
        preexec_fn=preexec)
    # communicate passes over a broken pipe: the program may end before it
    # has read all of its input.
    try:
        out, err = process.communicate(stdin_data if feed else None,
                                       timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        return Result(out or b"", err or b"", None,
                      children_cpu_seconds() - cpu_before)
    return Result(out or b"", err or b"", process.returncode,
                  children_cpu_seconds() - cpu_before)


def minimal_env(**extra):
    """The C locale and nothing else, so that no language file is looked for
    under another name and the stack at entry is the same in every run."""
    env = {"LC_ALL": "C"}
    env.update(extra)
    return env


def tool(name):
    """The path of a tool, or None."""
    return shutil.which(name)


def strace_usable():
    """strace, and the right to trace: None when usable, else why not."""
    if tool("strace") is None:
        return "strace is not installed"
    probe = subprocess.run(["strace", "-o", "/dev/null", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return "strace may not trace here: " + probe.stderr.decode().strip()
    return None


def sigqueue(pid, signal_number):
    """sigqueue(3): a signal sent with a value (si_code SI_QUEUE). The value
    is the size of a pointer, passed as one."""
    if _libc.sigqueue(pid, signal_number, ctypes.c_void_p(0x58E7)) != 0:
        raise OSError(ctypes.get_errno(), "sigqueue")


def signal_name(number):
    return signal.Signals(number).name
