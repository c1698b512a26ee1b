#!/usr/bin/env bash
# The program built the way Debian builds a CMake project, without presets:
# Debian's own compiler and linker flags (dpkg-buildflags, with
# -DCMAKE_BUILD_TYPE=None, as debhelper does), the project's warnings as
# errors; then a run of it, and one with its Czech language file.
#     tools/test_plain_build.sh
# The program alone is built: the presets build and pass the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/plain-debian
flags() { dpkg-buildflags --get "$1"; }
rm -rf "$build"
CXXFLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" LDFLAGS="$(flags LDFLAGS)" \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DNEJVETSI_WERROR=ON \
        -DNEJVETSI_TESTS=OFF -DNEJVETSI_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target nejvetsi

failed=0
expect() {  # expect NAME INPUT EXPECTED [VARIABLE=VALUE...]
  local name=$1 input=$2 expected=$3
  shift 3
  local got
  got=$(printf '%s' "$input" | env -i "$@" "$build/nejvetsi" | od -An -c)
  if [[ $got == "$(printf '%s' "$expected" | od -An -c)" ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name: got $got"
    failed=$((failed + 1))
  fi
}
expect "the dialogue" $'3 4.5\n\n' \
  $'Zadej 2 cisla: Nejvetsi z cisel 3.000 4.500 je 4.500\r\n' LC_ALL=C
expect "Czech messages" $'abc 4\n' \
  $'Zadej 2 cisla: EInOutError: Neplatn\xc3\xbd \xc4\x8d\xc3\xadseln\xc3\xbd vstup\r\n' \
  LC_ALL=cs_CZ.UTF-8 HOME=/nonexistent
echo "$((2 - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
