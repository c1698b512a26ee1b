#!/usr/bin/env bash
# Instructions a call of each software row of extended_arithmetic_bench:
# callgrind runs the bench one row at a time, and the mean inclusive count of
# the calls the row makes to its operation is its figure (for the compare
# rows, to the bench's function that asks its one question of Compare).
# Unlike the times, the counts do not move with the machine's load.
#
#   bench/arithmetic_instructions.sh [path/to/extended_arithmetic_bench]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/extended_arithmetic_bench}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

printf '%-28s %14s\n' row instructions
for row in Add Multiply Divide RoundToInteger NarrowToDouble CompareEqual \
           CompareLess WidenDouble ScaleByPowerOfTen; do
  case $row in
    CompareEqual) function='.*EqualInSoftware\(.*' ;;
    CompareLess) function='.*LessInSoftware\(.*' ;;
    *) function="nejvetsi::textio::$row\\(.*" ;;
  esac
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bench" \
    --benchmark_filter="^BM_${row}_Software\$" --benchmark_min_time=0.05 \
    >/dev/null 2>&1
  printf '%-28s %14s\n' "$row" \
    "$(python3 "$here/callgrind_per_call.py" "$out" "$function" | cut -f3)"
done
