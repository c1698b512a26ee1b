# Cross-compiles for Linux on 64-bit IBM Z (big-endian) and runs the tests under qemu-s390x-static.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(NEJVETSI_TRIPLE s390x-linux-gnu)
set(NEJVETSI_QEMU qemu-s390x-static)
set(NEJVETSI_DEBIAN_ARCHITECTURE s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
