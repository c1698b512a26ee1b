#!/usr/bin/env bash
# Installs what the tests need, builds every configuration and runs the whole
# suite: release, the portable-multiply build, the sanitizer build, the fuzz
# targets for a short bounded time, and then the Windows build under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/check_layers.py  # no include points up a layer, none closes a circle
tools/install_deps.sh --tests
jobs=$(nproc)

for preset in release portable asan; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done

echo "=== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
tools/run_fuzzers.sh build/fuzz

tools/test_windows.sh
