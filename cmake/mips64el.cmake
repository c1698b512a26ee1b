# Cross-compiles for Linux on 64-bit MIPS, little-endian (n64 ABI), and runs the tests under qemu-mips64el-static.
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(NEJVETSI_TRIPLE mips64el-linux-gnuabi64)
set(NEJVETSI_QEMU qemu-mips64el-static)
set(NEJVETSI_DEBIAN_ARCHITECTURE mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
