#!/usr/bin/env bash
# Installs the build tools (cmake, make, g++) when they are missing, builds
# the release program without tests or benchmarks in a folder of its own
# (build/program/nejvetsi, with its language files beside it), and runs it
# in this terminal. What the package tools and the build print goes to
# build/program.log.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/program.log
if ! { tools/install_deps.sh &&
       cmake -S . -B build/program -DCMAKE_BUILD_TYPE=Release \
         -DNEJVETSI_TESTS=OFF -DNEJVETSI_BENCH=OFF &&
       cmake --build build/program -j"$(nproc)" --target nejvetsi; } \
     >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "The build failed; all of its output is in $log" >&2
  exit 1
fi
exec build/program/nejvetsi
