#!/usr/bin/env bash
# Runs every libFuzzer target in the given build folder for a bounded time.
set -euo pipefail
build=${1:?build folder}
seconds=${FUZZ_SECONDS:-20}
shopt -s nullglob
for fuzzer in "$build"/fuzz/*_fuzzer; do
  echo "--- $(basename "$fuzzer") for ${seconds}s"
  corpus=$(mktemp -d)
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
  rm -rf "$corpus"
done
