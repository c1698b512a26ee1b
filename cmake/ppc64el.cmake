# Cross-compiles for Linux on 64-bit POWER, little-endian (ELFv2), and runs the tests under qemu-ppc64le-static.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(NEJVETSI_TRIPLE powerpc64le-linux-gnu)
set(NEJVETSI_QEMU qemu-ppc64le-static)
set(NEJVETSI_DEBIAN_ARCHITECTURE ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
