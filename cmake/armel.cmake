# Cross-compiles for Linux on 32-bit Arm with the soft-float ABI (armel: ARMv5TE, Arm state) and runs the tests under qemu-arm-static.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(NEJVETSI_TRIPLE arm-linux-gnueabi)
set(NEJVETSI_QEMU qemu-arm-static)
set(NEJVETSI_DEBIAN_ARCHITECTURE armel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")  # notes on a GCC 7.1 ABI change
