# Cross-compiles the 64-bit Windows console program (PE32+) with mingw-w64
# (x86-64) and runs its test programs under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

# The POSIX thread model's compiler: its libstdc++ has every thread facility,
# and -static links winpthread in with libstdc++ and libgcc, so that the
# program needs no DLL beside it.
find_program(NEJVETSI_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix
                                      x86_64-w64-mingw32-g++ REQUIRED)
find_program(NEJVETSI_MINGW_CC NAMES x86_64-w64-mingw32-gcc-posix
                                     x86_64-w64-mingw32-gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${NEJVETSI_MINGW_CXX})
# googletest's own project asks for C as well.
set(CMAKE_C_COMPILER ${NEJVETSI_MINGW_CC})
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -mconsole")
# The compiler's own static libraries bring debug sections along; a release
# program ships without them.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# A wine prefix of the build's own, so that the tests touch nothing in the
# user's home; the build initialises it once (tests/CMakeLists.txt).
set(NEJVETSI_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(NEJVETSI_WINEARCH win64)
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEARCH=win64
    ${CMAKE_CURRENT_LIST_DIR}/../tools/wine_run.sh ${NEJVETSI_WINEPREFIX})
