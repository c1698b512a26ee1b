#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --tests, testing)
# needs, when any of them is missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(cmake make g++)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang
             libclang-rt-14-dev valgrind python3 binutils-mingw-w64-i686)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
    grep -q "install ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -ne 0 ]] && as_root=(sudo)
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q \
  --no-install-recommends "${missing[@]}"
