"""The one rerun rule of the tests that start wine themselves.

A Windows program ends with an exit code (its exception code's low byte for
an unhandled fault); only wine itself dies by a signal. Wine 8 does so,
rarely, as it starts or ends a process beside many others; as rarely, it
fails to start the program at all: it says so on standard output and ends
with 1. Such a run is run again, up to twice, with a note. The same rule as
tools/wine_run.sh.
"""

WINE_SIGNALS = (-6, -7, -11)  # SIGABRT, SIGBUS, SIGSEGV, as subprocess gives
WINE_START_FAILURE = b"ShellExecuteEx failed: Internal error"


def wine_broke(code, stdout):
    """What wine itself broke in a run that ended with code and wrote
    stdout, as a note; None for a run of the program's own."""
    if code in WINE_SIGNALS:
        return f"wine itself died by signal {-code}"
    if code == 1 and WINE_START_FAILURE in stdout:
        return "wine could not start the program: " + \
            WINE_START_FAILURE.decode()
    return None


def run_until_wine_lives(run_once, exit_code_of, stdout_of):
    """Calls run_once() until wine did not break the run, three times at
    most; exit_code_of(result) and stdout_of(result) give a run's exit code
    and standard output (bytes). Returns the last result."""
    for attempt in range(1, 4):
        result = run_once()
        broke = wine_broke(exit_code_of(result), stdout_of(result) or b"")
        if broke is None:
            break
        print(f"note: {broke}, attempt {attempt}")
    return result
