# Cross-compiles for Linux on 32-bit MIPS, little-endian (o32 ABI), and runs the tests under qemu-mipsel-static.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(NEJVETSI_TRIPLE mipsel-linux-gnu)
set(NEJVETSI_QEMU qemu-mipsel-static)
set(NEJVETSI_DEBIAN_ARCHITECTURE mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
