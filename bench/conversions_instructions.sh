#!/usr/bin/env bash
# Instructions a call of each row of conversions_bench, the software
# conversions and the C library's side by side: callgrind runs the bench one
# row at a time, and the mean inclusive count of the calls the row makes is
# its figure. Unlike the times, the counts do not move with the machine's load.
#
#   bench/conversions_instructions.sh [path/to/conversions_bench]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/conversions_bench}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

printf '%-28s %14s\n' row instructions
for row in TextToExtended/short TextToExtended/19to25 TextToExtended/30to64 \
           TextToExtended/exponent Strtold/short Strtold/19to25 \
           Strtold/30to64 Strtold/exponent FormatReal/0to1000 \
           FormatReal/1e6to1e18 FormatReal/1em5to1em1 \
           FormatReal/exponent_form Snprintf/0to1000 Snprintf/1e6to1e18 \
           Snprintf/1em5to1em1 Snprintf/exponent_form; do
  case $row in
    TextToExtended/*) function='nejvetsi::textio::TextToExtended\(.*' ;;
    Strtold/*) function='strtold' ;;
    FormatReal/*) function='nejvetsi::textio::FormatReal\(.*' ;;
    Snprintf/*) function='snprintf' ;;
  esac
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bench" \
    --benchmark_filter="^BM_$row\$" --benchmark_min_time=0.2 >/dev/null 2>&1
  printf '%-28s %14s\n' "$row" \
    "$(python3 "$here/callgrind_per_call.py" "$out" "$function" | cut -f3)"
done
