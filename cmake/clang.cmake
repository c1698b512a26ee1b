# Builds for the machine itself (x86-64 Linux) with clang instead of GCC.
find_program(NEJVETSI_CLANG_CXX NAMES clang++ REQUIRED)
find_program(NEJVETSI_CLANG_CC NAMES clang REQUIRED)
set(CMAKE_CXX_COMPILER ${NEJVETSI_CLANG_CXX})
set(CMAKE_C_COMPILER ${NEJVETSI_CLANG_CC})
# binutils' strip for the install and the package: llvm-strip 14 refuses
# the static program ("Link field value ... in section .rela.plt is not a
# symbol table"), and the install, which does not check, would keep its
# symbols.
find_program(NEJVETSI_GNU_STRIP NAMES strip REQUIRED)
set(CMAKE_STRIP ${NEJVETSI_GNU_STRIP})
