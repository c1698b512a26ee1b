#!/usr/bin/env bash
# Runs the Windows program (build/mingw/nejvetsi.exe) under wine, in this
# terminal, in the build's own wine prefix (build/mingw/wineprefix), with
# wine's own messages off: what is on the screen is the program's.
#     tools/run_windows.sh [ARGUMENTS...]
# When the program is not built yet it is built first (the mingw preset),
# with the build's output in build/mingw-program.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/mingw
program=$build/nejvetsi.exe
prefix=$build/wineprefix

if [[ ! -f $program ]]; then
  log=$root/build/mingw-program.log
  mkdir -p "$root/build"
  echo "Building the Windows program (output in $log) ..." >&2
  if ! (cd "$root" && tools/install_deps.sh --windows &&
        cmake --preset mingw && cmake --build --preset mingw -j"$(nproc)" \
          --target nejvetsi) >"$log" 2>&1; then
    echo "The build failed; see $log" >&2
    exit 2
  fi
fi
# The build makes the prefix with the tests; a build without them may not.
[[ -f $prefix/system.reg ]] || "$root/tools/init_wine_prefix.sh" "$prefix"

export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -t 0 ]]; then
  exec wine "$program" "$@"
fi

# Wine's console takes the terminal over (raw, without echo) only at the
# program's first read of the console. What is typed before that, just after
# the prompt, meets the terminal's own line mode: it is echoed once by the
# terminal, and its Enter becomes a line feed, which wine's console then
# shows as ^J and does not take as Enter. Without echo and with Enter left a
# carriage return, such early typing reaches wine's console as if typed a
# moment later. The terminal's settings come back when wine ends.
saved=$(stty -g)
trap 'stty "$saved"' EXIT
stty -echo -icrnl
status=0
wine "$program" "$@" || status=$?
exit "$status"
