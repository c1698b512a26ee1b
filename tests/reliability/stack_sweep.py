"""The program under small stack limits, 8 KB to 64 KB.

Two sweeps. With address randomisation off, the stack at the entry is the
same in every run, and an environment variable of growing size moves the
point of overflow through the whole run, 48 bytes a step, for each of the
three inputs: the start-up, the dialogue and the reports each meet the
limit. Then runs as users make them, randomised, many at each limit.

Allowed ends: the run's usual end; before the exception machinery is in
place (or when the fault cannot be delivered) the "Runtime error 202" line
and exit 202; during the dialogue EStackOverflow, handled by its handler or
reported. Never std::terminate, never a death by signal, except before the
program's entry: at the smallest limits the C library's own start-up can
exhaust the stack (an empty C program dies the same way). A death is
accepted as that only when a trace (strace, which leaves the stack as it
is) shows that the program's fault handlers had not been installed yet.
"""
import os
import re
import resource
import tempfile

import program_runs as pr

KB = 1024
RUNS = [
    # (name, input, usual stdout, usual stderr pattern or b"", usual status)
    ("normal", pr.NORMAL_INPUT, pr.NORMAL_OUTPUT, b"", 0),
    ("error", pr.ERROR_INPUT, pr.ERROR_OUTPUT, b"", 0),
    ("escaping", pr.ESCAPING_INPUT, pr.ESCAPING_OUTPUT, None, 1),
]

# The fixed-layout sweep: at this limit an environment of 0 to nearly the
# limit moves the point of overflow from beyond the deepest frame of every
# run to before the entry, SWEEP_STEP bytes a step.
SWEEP_LIMIT = 8 * KB
SWEEP_STEP = 48
# Randomised runs at each limit. Below 16 KB the C library's start-up itself
# dies in some of them, so those are traced to tell that apart.
RANDOM_LIMITS = [8 * KB, 12 * KB, 16 * KB, 24 * KB, 32 * KB, 48 * KB, 64 * KB]
TRACED_BELOW = 16 * KB
RANDOM_RUNS = 25

RUN_ERROR_202 = rb"Runtime error 202 at [0-9A-F]{8,16}\r\n"


def allowed(result, module, usual_stdout, usual_stderr, usual_status):
    if usual_stderr is None:
        usual_stderr = pr.escaping_report(module)
    overflow_report = pr.report_pattern(module, b"EStackOverflow",
                                        b"Stack overflow.")
    usual = (result.stdout == usual_stdout and result.status == usual_status
             and (re.fullmatch(usual_stderr, result.stderr) if usual_stderr
                  else result.stderr == b""))
    # The fallback line comes after whatever the dialogue wrote.
    fallback = (result.status == 202 and result.stderr == b"" and
                re.fullmatch(rb"(" + re.escape(pr.PROMPT) + rb".*)?" +
                             RUN_ERROR_202, result.stdout, re.DOTALL))
    handled = (result.status == 0 and result.stderr == b"" and
               re.fullmatch(re.escape(pr.PROMPT) +
                            rb".*EStackOverflow: Stack overflow\r\n",
                            result.stdout, re.DOTALL))
    escaped = (result.status == 1 and
               result.stdout.startswith(pr.PROMPT) and
               (re.fullmatch(overflow_report, result.stderr) or
                re.fullmatch(usual_stderr or b"^$", result.stderr)))
    return bool(usual or fallback or handled or escaped)


def traced_run(command, stdin, env, limit, no_randomize):
    """The run under strace, which leaves the tracee's stack as it is, and
    whether the program had installed its fault handlers by its end. The
    limit is set by prlimit as the last step before the program, so that
    strace itself runs with an ordinary stack."""
    with tempfile.NamedTemporaryFile() as trace:
        result = pr.run([pr.tool("strace"), "-qq", "-e", "trace=rt_sigaction",
                         "-o", trace.name, pr.tool("prlimit"),
                         f"--stack={limit}:{limit}",
                         "--core=0:0", "--"] + command, stdin, env=env,
                        preexec=pr.limits_preexec(no_randomize=no_randomize))
        entered = b"rt_sigaction(SIGSEGV" in open(trace.name, "rb").read()
    return result, entered


def run_group(args, checks, skip):
    if args.sanitized:
        raise skip("a sanitizer's run-time decides where the stack runs out")
    module = os.path.basename(args.program)
    command = [args.program]
    strace_missing = pr.strace_usable()
    if not strace_missing and pr.tool("prlimit") is None:
        strace_missing = "prlimit is not installed"

    def check_run(stdin, usual, limit, padding, no_randomize):
        env = pr.minimal_env(PAD="x" * padding)
        preexec = pr.limits_preexec({resource.RLIMIT_STACK: limit},
                                    no_randomize=no_randomize)
        traced = limit < TRACED_BELOW and not no_randomize
        if traced and strace_missing:
            return None  # said once, below
        entered = True
        if traced:
            result, entered = traced_run(command, stdin, env, limit, False)
        else:
            result = pr.run(command, stdin, env=env, preexec=preexec)
        if allowed(result, module, *usual):
            return None
        if result.status is not None and result.status < 0:
            if no_randomize and not strace_missing:
                # The same layout again, traced.
                _, entered = traced_run(command, stdin, env, limit, True)
            if not entered:
                return None  # the C library's start-up, before main
        return result.describe()

    if strace_missing:
        print(f"note: randomised runs below {TRACED_BELOW // KB} KB left "
              f"out: {strace_missing}")
    for name, stdin, *usual in RUNS:
        wrong = []
        for padding in range(0, SWEEP_LIMIT - 256, SWEEP_STEP):
            problem = check_run(stdin, usual, SWEEP_LIMIT, padding, True)
            if problem:
                wrong.append(f"{padding} bytes of environment: {problem}")
        checks.note(f"{name}_fixed_layout_sweep", wrong[:10])
        wrong = []
        for limit in RANDOM_LIMITS:
            for _ in range(RANDOM_RUNS):
                problem = check_run(stdin, usual, limit, 0, False)
                if problem:
                    wrong.append(f"limit {limit // KB} KB randomised: "
                                 f"{problem}")
        checks.note(f"{name}_randomised_8_to_64_kb", wrong[:10])
