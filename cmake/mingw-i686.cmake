# Cross-compiles the 32-bit Windows console program with mingw-w64 (i686) and
# runs its test programs under wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(NEJVETSI_MINGW_TRIPLE i686-w64-mingw32)
set(NEJVETSI_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
