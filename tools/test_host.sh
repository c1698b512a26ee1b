#!/usr/bin/env bash
# One host preset (CMakePresets.json: aarch64, armhf, riscv64, s390x,
# i686-linux, ppc64el, mips64el, armel, mipsel, clang, mingw64, and the
# lighter ppc64el-program, mips64el-program, armel-program, mipsel-program
# that the test command runs): installs what the other hosts need, then
# configures, builds and tests it as tools/test_preset.sh does.
#     tools/test_host.sh PRESET
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh --hosts
exec tools/test_preset.sh "${1:?host preset}"
