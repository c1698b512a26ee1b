#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset) and runs each for a bounded
# time (FUZZ_SECONDS, 10 by default):
#     tools/run_fuzzers.sh
# One line a target, on descriptor 3 when it is open (tools/test.sh reads it)
# and else on standard output: its name, the inputs it ran, the seconds, and
# ok or FAILED. libFuzzer's own output goes to standard output.
# Seeds in fuzz/corpus/<target>/, when there are any, start it off; new inputs
# go to a scratch corpus, so the seeds are never changed. With NEJVETSI_JUNIT
# set, the results are written there as JUnit XML, one case a target.
set -euo pipefail
cd "$(dirname "$0")/.."
{ true >&3; } 2>/dev/null || exec 3>&1
seconds=${FUZZ_SECONDS:-10}
cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)"

shopt -s nullglob
cases=()
failed=0
for fuzzer in build/fuzz/fuzz/*_fuzzer; do
  name=$(basename "$fuzzer")
  echo "--- $name for ${seconds}s"
  corpus=$(mktemp -d)
  seeds=()
  [[ -d fuzz/corpus/$name ]] && seeds=("fuzz/corpus/$name")
  output=$(mktemp)
  start=$SECONDS
  status=0
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$corpus" "${seeds[@]}" >"$output" 2>&1 || status=$?
  took=$((SECONDS - start))
  # libFuzzer's dictionary and corpus notes are many lines; its end and its
  # statistics tell what happened.
  tail -n 40 "$output"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$output" | tail -n 1)
  rm -rf "$corpus" "$output"
  if [[ $status -eq 0 ]]; then
    result=ok
    cases+=("<testcase name=\"$name\" time=\"$took\" status=\"run\"/>")
  else
    result="FAILED (exit code $status)"
    failed=$((failed + 1))
    cases+=("<testcase name=\"$name\" time=\"$took\" status=\"fail\"><failure message=\"exit code $status\"/></testcase>")
  fi
  printf '  %-28s %12s runs %4d s  %s\n' "$name" "${runs:-?}" "$took" \
    "$result" >&3
done
if [[ -n ${NEJVETSI_JUNIT:-} ]]; then
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuite name=\"fuzz\" tests=\"${#cases[@]}\" failures=\"$failed\" skipped=\"0\">"
    printf '%s\n' "${cases[@]}"
    echo '</testsuite>'
  } >"$NEJVETSI_JUNIT"
fi
[[ $failed -eq 0 ]]
