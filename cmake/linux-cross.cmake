# Shared part of the Linux cross builds: the including toolchain file sets
# NEJVETSI_TRIPLE (the GNU triple of the cross compiler), NEJVETSI_QEMU (the
# user-mode emulator's name; or NEJVETSI_NO_EMULATOR where the machine runs
# the programs itself), NEJVETSI_DEBIAN_ARCHITECTURE (the architecture its
# .deb is for) and CMAKE_SYSTEM_PROCESSOR first. The test
# programs run under the emulator, with the target's C library from the cross
# compiler's own root.
set(CMAKE_SYSTEM_NAME Linux)

find_program(NEJVETSI_CROSS_CXX NAMES ${NEJVETSI_TRIPLE}-g++ REQUIRED)
find_program(NEJVETSI_CROSS_CC NAMES ${NEJVETSI_TRIPLE}-gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${NEJVETSI_CROSS_CXX})
# googletest's own project asks for C as well.
set(CMAKE_C_COMPILER ${NEJVETSI_CROSS_CC})

set(NEJVETSI_CROSS_ROOT /usr/${NEJVETSI_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${NEJVETSI_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT NEJVETSI_NO_EMULATOR)
  find_program(NEJVETSI_QEMU_PROGRAM NAMES ${NEJVETSI_QEMU} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${NEJVETSI_QEMU_PROGRAM} -L ${NEJVETSI_CROSS_ROOT})
endif()
