"""The one rerun rule of the tests that start wine themselves.

A Windows program ends with an exit code (its exception code's low byte for
an unhandled fault); only wine itself dies by a signal. Wine 8 does so,
rarely, as it starts or ends a process beside many others. Such a run is run
again, up to twice, with a note.
"""

WINE_SIGNALS = (-6, -7, -11)  # SIGABRT, SIGBUS, SIGSEGV, as subprocess gives


def run_until_wine_lives(run_once, exit_code_of):
    """Calls run_once() until wine did not die by a signal, three times at
    most; exit_code_of(result) gives a run's exit code. Returns the last
    result."""
    for attempt in range(1, 4):
        result = run_once()
        code = exit_code_of(result)
        if code not in WINE_SIGNALS:
            break
        print(f"note: wine itself died by signal {-code}, attempt {attempt}")
    return result
