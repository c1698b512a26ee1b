#!/usr/bin/env bash
# Counts the instructions of one whole normal run (3 4.5, two line ends, from
# a file, output to a file) with callgrind, for the program and for the C
# yardsticks beside this script. Instruction counts, unlike wall time, are the
# same on every run of the same binary and input.
#
#   bench/whole_run/measure.sh [path/to/nejvetsi]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/release/nejvetsi}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gcc -O2 "$here/dialogue_scanf.c" -o "$work/c_scanf_dynamic"
gcc -O2 -static "$here/dialogue_scanf.c" -o "$work/c_scanf_static"
gcc -O2 -static "$here/nothing.c" -o "$work/c_nothing_static"
printf '3 4.5\n\n' >"$work/input"

count() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" \
    <"$work/input" >"$work/output" 2>"$work/log" || true
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}

printf '%-28s %12s\n' "program" "instructions"
for subject in "$program" "$work/c_scanf_dynamic" "$work/c_scanf_static" \
               "$work/c_nothing_static"; do
  printf '%-28s %12s\n' "$(basename "$subject")" "$(count "$subject")"
done
