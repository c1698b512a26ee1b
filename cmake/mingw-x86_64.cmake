# Cross-compiles the 64-bit Windows console program (PE32+) with mingw-w64
# (x86-64) and runs its test programs under wine64.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(NEJVETSI_MINGW_TRIPLE x86_64-w64-mingw32)
set(NEJVETSI_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
