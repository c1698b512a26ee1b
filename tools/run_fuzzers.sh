#!/usr/bin/env bash
# Runs every libFuzzer target in the given build folder for a bounded time.
# Seeds in fuzz/corpus/<target>/, when there are any, start it off; new inputs
# go to a scratch corpus, so the seeds are never changed.
set -euo pipefail
build=${1:?build folder}
seconds=${FUZZ_SECONDS:-20}
shopt -s nullglob
for fuzzer in "$build"/fuzz/*_fuzzer; do
  echo "--- $(basename "$fuzzer") for ${seconds}s"
  corpus=$(mktemp -d)
  seeds=()
  [[ -d fuzz/corpus/$(basename "$fuzzer") ]] &&
    seeds=("fuzz/corpus/$(basename "$fuzzer")")
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
  rm -rf "$corpus"
done
