# Cross-compiles for Linux on 32-bit x86 and runs the tests under qemu-i386-static.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NEJVETSI_TRIPLE i686-linux-gnu)
set(NEJVETSI_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
