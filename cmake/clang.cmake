# Builds for the machine itself (x86-64 Linux) with clang instead of GCC.
find_program(NEJVETSI_CLANG_CXX NAMES clang++ REQUIRED)
find_program(NEJVETSI_CLANG_CC NAMES clang REQUIRED)
set(CMAKE_CXX_COMPILER ${NEJVETSI_CLANG_CXX})
set(CMAKE_C_COMPILER ${NEJVETSI_CLANG_CC})
