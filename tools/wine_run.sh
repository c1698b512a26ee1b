#!/usr/bin/env bash
# Runs a Windows program under wine in the given prefix:
#     wine_run.sh PREFIX PROGRAM [ARGUMENTS...]
# The prefix is a 32-bit one unless WINEARCH says win64.
# A Windows program that fails ends with an exit code, its exception code's
# low byte for an unhandled fault; only wine itself dies by a Unix signal.
# Wine 8 does so, rarely, as a process starts or ends beside many others, so
# a run that wine itself breaks that way is run again, up to twice, with a
# note on standard error. Only for programs that do not read standard input.
set -u
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=${WINEARCH:-win32} WINEDEBUG=-all
for attempt in 1 2 3; do
  wine "$@"
  status=$?
  case $status in
    134 | 135 | 139) ;;  # SIGABRT, SIGBUS, SIGSEGV of wine itself
    *) exit "$status" ;;
  esac
  echo "wine_run: wine itself died by signal $((status - 128))" \
       "(attempt $attempt)" >&2
done
exit "$status"
