#!/usr/bin/env bash
# Makes a wine prefix in the given folder (32-bit, or of the architecture
# given second: win64), once, quietly, and waits
# until wine has finished setting it up. No Mono or Gecko prompts: the tests
# need neither.
set -euo pipefail
prefix=${1:?wine prefix folder}
export WINEPREFIX=$prefix WINEARCH=${2:-win32} WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
[[ -f "$prefix/system.reg" ]] || { echo "wine prefix not made: $prefix" >&2; exit 1; }
