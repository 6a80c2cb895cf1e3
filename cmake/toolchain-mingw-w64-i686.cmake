# Cross-building GridPick for 32-bit Windows:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64-i686.cmake
# No emulator: Debian's wine64 alone runs no 32-bit program (it exits 0 printing nothing),
# so a 32-bit test run needs a Wine with 32-bit support, given as
# -DCMAKE_CROSSCOMPILING_EMULATOR=<its wine>.
set(GRIDPICK_MINGW_TRIPLE i686-w64-mingw32)
set(GRIDPICK_MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
