#!/usr/bin/env bash
# Installs the Debian packages that building needs, when any of them is
# missing; with --tests also what the tests need, with --windows what the
# 32-bit Windows build and its tests under wine need, and with --hosts what
# the builds for the other hosts (tools/test_host.sh) need. Runs apt-get as
# root, or through sudo.
set -euo pipefail

packages=(cmake make g++)
windows_packages=()
for option in "$@"; do
  case "$option" in
    --tests)
      # clang and libclang-rt-dev: the default clang, the one the fuzz
      # preset's clang++ is, and the sanitizer and libFuzzer run-times of
      # that same version. man-db: the manual page is rendered with
      # warnings on. debootstrap and locales: the program in a root of the
      # next Debian release, in locales made with localedef from the
      # sources of the locales package, there and here. lintian: the .deb
      # is checked against Debian's conventions. dpkg-dev: Debian's build
      # flags (dpkg-buildflags), which one build is made with. git: the
      # reproducible test lists the sources and takes the last commit's
      # time with it (a fresh machine may have the sources without git).
      packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang
                 libclang-rt-dev valgrind strace python3
                 binutils-mingw-w64-i686 man-db debootstrap locales lintian
                 dpkg-dev git)
      ;;
    --windows)
      windows=1
      # googletest: its sources, which the Windows build compiles itself.
      windows_packages+=(wine wine32:i386 g++-mingw-w64-i686
                         binutils-mingw-w64-i686 googletest python3)
      ;;
    --hosts)
      # The other hosts: the Linux cross compilers with qemu to run their
      # programs, clang, and the 64-bit Windows build with wine64. The i686
      # Linux programs run on the machine itself with the i386 C library;
      # googletest's sources are built for each host.
      packages+=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf
                 g++-riscv64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu
                 g++-powerpc64le-linux-gnu g++-mips64el-linux-gnuabi64
                 g++-arm-linux-gnueabi g++-mipsel-linux-gnu
                 qemu-user-static clang g++-mingw-w64-x86-64
                 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
                 googletest python3)
      windows_packages+=(wine wine32:i386 wine64 libc6:i386 libstdc++6:i386)
      ;;
    *)
      echo "usage: $0 [--tests] [--windows] [--hosts]" >&2
      exit 2
      ;;
  esac
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
missing_windows=()
for package in "${windows_packages[@]}"; do
  installed "$package" || missing_windows+=("$package")
done
[[ ${#missing[@]} -eq 0 && ${#missing_windows[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -ne 0 ]] && as_root=(sudo)
# wine32 is an i386 package: the architecture must be known to apt first.
if [[ ${#missing_windows[@]} -gt 0 ]] &&
   ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -q
if [[ ${#missing[@]} -gt 0 ]]; then
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q \
    --no-install-recommends "${missing[@]}"
fi
# wine with what it recommends, as it is used and tested.
if [[ ${#missing_windows[@]} -gt 0 ]]; then
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q \
    "${missing_windows[@]}"
fi
