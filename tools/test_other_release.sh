#!/usr/bin/env bash
# The release program on the next Debian release: builds the release
# preset's program (already built when the release suite ran), makes the
# Debian 13 root once (kept in build/trixie/), and runs
# tests/other_release/other_release_test.py there and here.
#     tools/test_other_release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh --tests
cmake --preset release
cmake --build --preset release -j"$(nproc)" --target nejvetsi
exec python3 tests/other_release/other_release_test.py build/release \
  build/trixie
