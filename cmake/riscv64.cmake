# Cross-compiles for Linux on 64-bit RISC-V and runs the tests under qemu-riscv64-static.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(NEJVETSI_TRIPLE riscv64-linux-gnu)
set(NEJVETSI_QEMU qemu-riscv64-static)
set(NEJVETSI_DEBIAN_ARCHITECTURE riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
