#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every suite in turn.
# The terminal gets one line a suite (and one a fuzz target), then the
# summary: a table of the suites, the skipped cases with their reasons, and
# the closing line "N passed, N failed, N skipped". Everything the package
# tools, compilers and test programs print goes to the logs in
# build/test-logs/, one a suite, failing output included. The exit code is
# 0 only when every suite passed.
#     tools/test.sh [SUITE...]     only the suites named (all by default)
set -uo pipefail
cd "$(dirname "$0")/.."
logs=build/test-logs

# The suites, in the order they run: a name, and the command that builds the
# suite and runs it. A suite passes by its exit code; for its counts it
# leaves JUnit XML where NEJVETSI_JUNIT says (ctest --output-junit does), or
# else prints ctest's own summary, or else counts as one case. It may write
# lines for the terminal on descriptor 3. Adding a suite is adding a line.
# The portable-multiply code is what the 32-bit hosts build (they have no
# 128-bit integers), so i686-linux tests it against the x87 unit; the
# `portable` preset stays for trying it on this host by hand
# (tools/test_preset.sh portable). ppc64el, mips64el, armel and mipsel run
# the program's own tests only (the end-to-end cases and the sweep, without
# the unit test programs, whose compiling is most of a suite's time), so
# that the whole command fits its time; tools/test_host.sh HOST runs all of
# theirs.
# plain: the program built as Debian builds a CMake project (its flags,
# no preset). reproducible: the programs and packages of release, windows
# and mingw64 built again from a copy of the sources and compared byte for
# byte, so it follows them.
suites=(
  "layers     tools/check_layers.py"
  "release    tools/test_preset.sh release"
  "trixie     tools/test_other_release.sh"
  "plain      tools/test_plain_build.sh"
  "sanitizer  tools/test_preset.sh asan"
  "fuzz       tools/run_fuzzers.sh"
  "windows    tools/test_preset.sh mingw"
  "aarch64    tools/test_host.sh aarch64"
  "armhf      tools/test_host.sh armhf"
  "riscv64    tools/test_host.sh riscv64"
  "s390x      tools/test_host.sh s390x"
  "i686-linux tools/test_host.sh i686-linux"
  "ppc64el    tools/test_host.sh ppc64el-program"
  "mips64el   tools/test_host.sh mips64el-program"
  "armel      tools/test_host.sh armel-program"
  "mipsel     tools/test_host.sh mipsel-program"
  "clang      tools/test_host.sh clang"
  "mingw64    tools/test_host.sh mingw64"
  "reproducible tools/test_reproducible.py"
)

rm -rf "$logs"
mkdir -p "$logs"
echo "Installing what the tests need (log: $logs/install.log)"
if ! tools/install_deps.sh --tests --windows --hosts >"$logs/install.log" 2>&1; then
  echo "The packages could not be installed; see $logs/install.log" >&2
  tail -n 20 "$logs/install.log" >&2
  exit 1
fi

names=()
for suite in "${suites[@]}"; do
  read -r name command <<<"$suite"
  if [[ $# -gt 0 && " $* " != *" $name "* ]]; then
    continue
  fi
  names+=("$name")
  echo "=== $name (log: $logs/$name.log)"
  start=$SECONDS
  # shellcheck disable=SC2086  # the command is words
  NEJVETSI_JUNIT=$PWD/$logs/$name.xml $command 3>&1 >"$logs/$name.log" 2>&1
  echo $? >"$logs/$name.status"
  echo $((SECONDS - start)) >"$logs/$name.seconds"
  python3 tools/test_summary.py "$logs" --line "$name"
done

python3 tools/test_summary.py "$logs" "${names[@]}"
