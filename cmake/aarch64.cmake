# Cross-compiles for Linux on 64-bit Arm and runs the tests under qemu-aarch64-static.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NEJVETSI_TRIPLE aarch64-linux-gnu)
set(NEJVETSI_QEMU qemu-aarch64-static)
set(NEJVETSI_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
