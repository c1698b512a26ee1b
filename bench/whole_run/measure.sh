#!/usr/bin/env bash
# Counts the instructions of whole runs with callgrind, for the program and
# for the C yardsticks beside this script, and prints them as one table.
# Instruction counts, unlike wall time, are the same on every run of the same
# binary and input, provided two things hold:
#
# - the environment: the C library's start-up walks every environment
#   variable (several hundred instructions each), so each run gets the same
#   small one;
# - the program's path: the program looks for its language file beside
#   itself, so the length of its path reaches the count; every subject is
#   copied into the same folder and run from there, with that folder as the
#   working one.
#
#   bench/whole_run/measure.sh [path/to/nejvetsi]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../../build/release/nejvetsi}")

# The one folder every subject runs from. Runs of this script on the same
# machine take turns.
runs=/tmp/nejvetsi-whole-run
exec 9>"$runs.lock"
flock 9
rm -rf "$runs"
mkdir -p "$runs"
trap 'rm -rf "$runs"' EXIT

gcc -O2 "$here/nothing.c" -static -o "$runs/c_nothing_static"
gcc -O2 "$here/dialogue_scanf.c" -static -o "$runs/c_scanf_static"
gcc -O2 "$here/dialogue_scanf.c" -o "$runs/c_scanf_dynamic"
cp "$program" "$runs/nejvetsi"

printf '3 4.5\n\n' >"$runs/normal"
printf 'abc\n\n' >"$runs/error"
printf '1e400 2\n\n' >"$runs/overflow"
# 1 MiB of blanks and line ends (lines of 61 spaces, a tab and CR LF), then
# the normal input.
blank_bytes=1048576
{
  line="$(printf '%61s' '')"$'\t\r\n'
  for ((i = 0; i < blank_bytes / 64; ++i)); do printf '%s' "$line"; done
  cat "$runs/normal"
} >"$runs/blanks"
[[ $(stat -c %s "$runs/blanks") -eq $((blank_bytes + 7)) ]]
# `3 4.5`, then the rest of its line: 1 MiB of text (lines of 63 letters and
# a CR, a lone CR ending no line), then the line end and the final line.
rest_bytes=1048576
{
  printf '3 4.5'
  line="$(printf 'x%.0s' {1..63})"$'\r'
  for ((i = 0; i < rest_bytes / 64; ++i)); do printf '%s' "$line"; done
  printf '\n\n'
} >"$runs/rest"
[[ $(stat -c %s "$runs/rest") -eq $((rest_bytes + 7)) ]]

# count subject input: the instructions of one run. Valgrind hands the
# program the working folder as PWD, so that is the same folder too.
count() {
  (cd "$runs" && env -i HOME=/root LANG=C.UTF-8 PATH=/usr/bin:/bin \
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$runs/$1" \
    <"$runs/$2" >"$runs/output" 2>"$runs/log") || true
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$runs/log"
}

# 1234567 -> 1,234,567
commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

subjects=(c_nothing_static c_scanf_static c_scanf_dynamic nejvetsi)
row() {  # row label cell...
  printf '| %s |' "$1"
  shift
  for cell in "$@"; do printf ' %s |' "$cell"; done
  printf '\n'
}

row "run" "C doing nothing, static (floor)" "C scanf/printf, static" \
  "C scanf/printf, dynamic" "nejvetsi"
row "---" "---:" "---:" "---:" "---:"
declare -A normal
declare -A per_byte
for input in normal error overflow blanks rest; do
  cells=()
  for subject in "${subjects[@]}"; do
    if [[ $subject == c_nothing_static && $input != normal ]]; then
      cells+=("")
      continue
    fi
    n=$(count "$subject" "$input")
    [[ $input == normal ]] && normal[$subject]=$n
    cells+=("$(commas "$n")")
    case $input in
      blanks) bytes=$blank_bytes ;;
      rest) bytes=$rest_bytes ;;
      *) bytes= ;;
    esac
    [[ -n $bytes ]] &&
      per_byte[$input]+=" $(awk -v a="$n" -v b="${normal[$subject]}" \
        -v n="$bytes" 'BEGIN { printf "%.2f", (a - b) / n }')"
  done
  case $input in
    normal) label='`3 4.5`' ;;
    error) label='`abc` (malformed)' ;;
    overflow) label='`1e400 2` (overflow)' ;;
    blanks) label='1 MiB of blanks, then `3 4.5`' ;;
    rest) label='`3 4.5`, then 1 MiB more on its line' ;;
  esac
  row "$label" "${cells[@]}"
done
# shellcheck disable=SC2086  # the figures are words
row "per byte of blanks" "" ${per_byte[blanks]}
# shellcheck disable=SC2086
row "per byte of the rest of a line" "" ${per_byte[rest]}
