#!/usr/bin/env bash
# Runs a Windows program under wine in the given prefix:
#     wine_run.sh PREFIX PROGRAM [ARGUMENTS...]
# The prefix is a 32-bit one unless WINEARCH says win64.
# A Windows program that fails ends with an exit code, its exception code's
# low byte for an unhandled fault; only wine itself dies by a Unix signal.
# Wine 8 does so, rarely, as a process starts or ends beside many others; as
# rarely, it fails to start the program at all, says so on standard output
# ("Application could not be started, ... ShellExecuteEx failed: Internal
# error.") and ends with 1. A run that wine itself breaks either way is run
# again, up to twice, with a note on standard error; the broken run's own
# output stays in the log. Only for programs that do not read standard input.
set -u
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=${WINEARCH:-win32} WINEDEBUG=-all
start_failure='ShellExecuteEx failed: Internal error'
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
  # Standard output is kept as it passes, for wine's own start message.
  wine "$@" | tee "$output"
  status=${PIPESTATUS[0]}
  case $status in
    134 | 135 | 139)  # SIGABRT, SIGBUS, SIGSEGV of wine itself
      echo "wine_run: wine itself died by signal $((status - 128))" \
           "(attempt $attempt)" >&2 ;;
    1)
      grep -q "$start_failure" "$output" || exit 1
      echo "wine_run: wine could not start the program: $start_failure" \
           "(attempt $attempt)" >&2 ;;
    *) exit "$status" ;;
  esac
done
exit "$status"
