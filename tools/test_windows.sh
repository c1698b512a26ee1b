#!/usr/bin/env bash
# Installs the cross compiler and wine, builds the 32-bit Windows console
# program (build/mingw/nejvetsi.exe) with its tests, and runs them under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh --windows
jobs=$(nproc)

echo "=== mingw"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j"$jobs"
ctest --preset mingw -j"$jobs"
