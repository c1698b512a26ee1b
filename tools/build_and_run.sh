#!/usr/bin/env bash
# Builds the release program and runs it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake --preset release -DNEJVETSI_TESTS=OFF -DNEJVETSI_BENCH=OFF >/dev/null
cmake --build --preset release -j"$(nproc)" --target nejvetsi >/dev/null
exec build/release/nejvetsi
