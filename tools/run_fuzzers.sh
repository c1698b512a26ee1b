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
# The targets run side by side, as many at a time as there are processors,
# each for its own full time; their lines and results then come in the
# targets' order.
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# run_one FUZZER: runs it, then leaves in $results/NAME.status its exit
# status and in $results/NAME.line its line; libFuzzer's end goes to
# $results/NAME.log.
run_one() {
  local fuzzer=$1 name corpus seeds=() start status=0 runs
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  [[ -d fuzz/corpus/$name ]] && seeds=("fuzz/corpus/$name")
  start=$SECONDS
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$corpus" "${seeds[@]}" \
    >"$results/$name.output" 2>&1 || status=$?
  echo $((SECONDS - start)) >"$results/$name.seconds"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' \
    "$results/$name.output" | tail -n 1)
  echo "${runs:-?}" >"$results/$name.runs"
  # libFuzzer's dictionary and corpus notes are many lines; its end and its
  # statistics tell what happened.
  tail -n 40 "$results/$name.output" >"$results/$name.log"
  rm -rf "$corpus" "$results/$name.output"
  echo "$status" >"$results/$name.status"
}

fuzzers=(build/fuzz/fuzz/*_fuzzer)
jobs=$(nproc)
for fuzzer in "${fuzzers[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_one "$fuzzer" &
done
wait

cases=()
failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  echo "--- $name for ${seconds}s"
  cat "$results/$name.log"
  status=$(cat "$results/$name.status")
  took=$(cat "$results/$name.seconds")
  runs=$(cat "$results/$name.runs")
  if [[ $status -eq 0 ]]; then
    result=ok
    cases+=("<testcase name=\"$name\" time=\"$took\" status=\"run\"/>")
  else
    result="FAILED (exit code $status)"
    failed=$((failed + 1))
    cases+=("<testcase name=\"$name\" time=\"$took\" status=\"fail\"><failure message=\"exit code $status\"/></testcase>")
  fi
  printf '  %-28s %12s runs %4d s  %s\n' "$name" "$runs" "$took" \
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
