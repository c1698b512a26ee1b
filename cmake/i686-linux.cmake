# Cross-compiles for 32-bit x86 Linux (i686). An x86-64 kernel runs the
# programs itself, with the i386 C library that the 32-bit wine brings
# (libc6:i386): faithfully, and with the C library's iconv modules, where
# qemu-i386 hangs in the tests that start threads beside a fork.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NEJVETSI_TRIPLE i686-linux-gnu)
set(NEJVETSI_NO_EMULATOR ON)
set(NEJVETSI_DEBIAN_ARCHITECTURE i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
