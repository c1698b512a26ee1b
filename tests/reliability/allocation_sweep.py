"""Every allocation of a run failed in turn, and every one from the Nth on.

The dynamically linked program runs with an LD_PRELOAD shim over the
allocator (malloc_shim.cc). Whatever allocation fails, the run ends as the
moment it fails in says: before the exception machinery is in place, the
"Runtime error 203" line and exit code 203; after it, EOutOfMemory, handled
by the dialogue or reported when it escapes; or, where the failure costs
nothing visible (a language file not looked up), the run's usual outcome.
Never std::terminate, never a death by signal.
"""
import os
import re
import tempfile

import program_runs as pr

RUNS = [
    # (name, input, usual stdout, usual stderr pattern or b"", usual status)
    ("normal", pr.NORMAL_INPUT, pr.NORMAL_OUTPUT, b"", 0),
    ("error", pr.ERROR_INPUT, pr.ERROR_OUTPUT, b"", 0),
    ("escaping", pr.ESCAPING_INPUT, pr.ESCAPING_OUTPUT, None, 1),
]

# No run makes anywhere near this many; a sweep that gets here is broken.
MOST_ALLOCATIONS = 2000

RUN_ERROR_203 = rb"Runtime error 203 at [0-9A-F]{8,16}\r\n"
HANDLED = re.escape(pr.PROMPT) + rb".*EOutOfMemory: Out of memory\r\n"


def outcome_problem(result, module, usual_stdout, usual_stderr, usual_status):
    """None when result is one of the allowed ends, else what is wrong."""
    if usual_stderr is None:
        usual_stderr = pr.escaping_report(module)
    usual = (result.stdout == usual_stdout and result.status == usual_status
             and (re.fullmatch(usual_stderr, result.stderr) if usual_stderr
                  else result.stderr == b""))
    fallback = (result.status == 203 and result.stderr == b"" and
                re.fullmatch(RUN_ERROR_203, result.stdout))
    handled = (result.status == 0 and result.stderr == b"" and
               re.fullmatch(HANDLED, result.stdout, re.DOTALL))
    escaped = (result.status == 1 and
               result.stdout.startswith(pr.PROMPT) and
               re.fullmatch(pr.report_pattern(module, b"EOutOfMemory",
                                              b"Out of memory."),
                            result.stderr))
    # The object of a fault is made as the dialogue's handler takes it; when
    # that fails, EOutOfMemory leaves before the handler's line, and the
    # report's own check raises for the code left pending.
    unwritten_line = (usual_status == 1 and result.status == 1 and
                      result.stdout == pr.PROMPT and
                      re.fullmatch(usual_stderr, result.stderr))
    if usual or fallback or handled or escaped or unwritten_line:
        return None
    return result.describe()


def run_group(args, checks, skip):
    if not args.dynamic_program or not args.malloc_shim:
        raise skip("no dynamically linked, unsanitized program and "
                   "allocation shim in this build")
    module = os.path.basename(args.dynamic_program)
    shim = os.path.abspath(args.malloc_shim)
    with tempfile.TemporaryDirectory() as work:
        mark = os.path.join(work, "failed")

        def run_failing(setting, n, stdin):
            if os.path.exists(mark):
                os.unlink(mark)
            env = pr.minimal_env(LD_PRELOAD=shim, FAILED_ALLOCATION_MARK=mark)
            env[setting] = str(n)
            result = pr.run([args.dynamic_program], stdin, env=env)
            return result, os.path.exists(mark)

        for name, stdin, stdout, stderr, status in RUNS:
            for setting, label in (("FAIL_ALLOCATION", "only"),
                                   ("FAIL_ALLOCATIONS_FROM", "from")):
                wrong = []
                n = 0
                while n < MOST_ALLOCATIONS:
                    n += 1
                    result, reached = run_failing(setting, n, stdin)
                    if not reached:
                        break  # the run makes fewer than n allocations
                    problem = outcome_problem(result, module, stdout, stderr,
                                              status)
                    if problem:
                        wrong.append(f"allocation {n} failing: {problem}")
                else:
                    wrong.append(f"still allocating at {MOST_ALLOCATIONS}")
                if n == 1:
                    wrong.append("the shim failed no allocation at all")
                checks.note(f"{name}_run_allocation_{label}_n_of_{n - 1}",
                            wrong)
