#!/usr/bin/env bash
# Installs the build tools (cmake, make, g++) when they are missing, builds
# the release program without tests or benchmarks in a folder of its own
# (build/program/nejvetsi, with its language files beside it), and runs it
# in this terminal. One line a stage goes to standard error, so that
# standard output is the program's alone; what the package tools and the
# build print goes to build/program.log.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/program.log
: >"$log"
stage() {  # stage DESCRIPTION COMMAND...
  echo "$1 (log: $log)" >&2
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "That failed; all of its output is in $log" >&2
    exit 1
  fi
}
stage "Installing cmake, make and g++ where they are missing" \
  tools/install_deps.sh
stage "Configuring the release build in build/program" \
  cmake -S . -B build/program -DCMAKE_BUILD_TYPE=Release \
    -DNEJVETSI_TESTS=OFF -DNEJVETSI_BENCH=OFF
stage "Building build/program/nejvetsi" \
  cmake --build build/program -j"$(nproc)" --target nejvetsi
echo "Running build/program/nejvetsi" >&2
exec build/program/nejvetsi
