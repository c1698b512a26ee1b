#!/usr/bin/env bash
# Builds the release program (without tests or benchmarks, in a folder of its
# own) and runs it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake -S . -B build/program -DCMAKE_BUILD_TYPE=Release \
  -DNEJVETSI_TESTS=OFF -DNEJVETSI_BENCH=OFF >/dev/null
cmake --build build/program -j"$(nproc)" --target nejvetsi >/dev/null
exec build/program/nejvetsi
