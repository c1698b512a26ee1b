# Shared part of the Windows builds: the including toolchain file sets
# NEJVETSI_MINGW_TRIPLE (the mingw-w64 compiler's triple), NEJVETSI_WINEARCH
# (win32 or win64: the wine prefix the test programs run in) and
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

# The POSIX thread model's compiler: its libstdc++ has every thread facility,
# and -static links winpthread in with libstdc++ and libgcc, so that the
# program needs no DLL beside it.
find_program(NEJVETSI_MINGW_CXX NAMES ${NEJVETSI_MINGW_TRIPLE}-g++-posix
                                      ${NEJVETSI_MINGW_TRIPLE}-g++ REQUIRED)
find_program(NEJVETSI_MINGW_CC NAMES ${NEJVETSI_MINGW_TRIPLE}-gcc-posix
                                     ${NEJVETSI_MINGW_TRIPLE}-gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${NEJVETSI_MINGW_CXX})
# googletest's own project asks for C as well.
set(CMAKE_C_COMPILER ${NEJVETSI_MINGW_CC})
set(CMAKE_RC_COMPILER ${NEJVETSI_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NEJVETSI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the PE header: the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -mconsole -Wl,--no-insert-timestamp")
# The compiler's own static libraries bring debug sections along; a release
# program ships without them.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# A wine prefix of the build's own, so that the tests touch nothing in the
# user's home; the build initialises it once (tests/CMakeLists.txt). A build
# without tests may use another build's, made already
# (-DNEJVETSI_WINEPREFIX=...): the language files are made under wine.
if(NOT NEJVETSI_WINEPREFIX)
  set(NEJVETSI_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEARCH=${NEJVETSI_WINEARCH}
    ${CMAKE_CURRENT_LIST_DIR}/../tools/wine_run.sh ${NEJVETSI_WINEPREFIX})
