#!/usr/bin/env bash
# Installs the cross compiler and wine, builds the 32-bit Windows console
# program (build/mingw/nejvetsi.exe) with its tests, and runs them under wine
# in the build's own wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh --windows
exec tools/test_preset.sh mingw
