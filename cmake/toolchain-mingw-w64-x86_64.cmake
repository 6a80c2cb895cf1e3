# Cross-building GridPick for 64-bit Windows:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64-x86_64.cmake
# ctest runs the test programs under Wine (wine64 is not on Debian's PATH).
set(GRIDPICK_MINGW_TRIPLE x86_64-w64-mingw32)
set(GRIDPICK_MINGW_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
