#!/usr/bin/env bash
# Configures and builds one preset, and runs its tests with ctest:
#     tools/test_preset.sh PRESET
# With NEJVETSI_JUNIT set, ctest also writes its results there as JUnit XML
# (counts, and the output of every test, the reasons of skipped ones too).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?preset}
jobs=$(nproc)
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$jobs"
junit=()
[[ -n ${NEJVETSI_JUNIT:-} ]] && junit=(--output-junit "$NEJVETSI_JUNIT")
ctest --preset "$preset" -j"$jobs" "${junit[@]}"
