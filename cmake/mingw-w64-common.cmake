# What the two Windows toolchain files share: MinGW-w64 from Debian with the posix thread
# model (the win32 model has no std::mutex or std::thread), programs and DLLs linked
# -static so they import only system DLLs, and the target's own root searched for
# libraries and headers but never for programs. GRIDPICK_MINGW_TRIPLE names the target.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10)
set(CMAKE_SYSTEM_PROCESSOR ${GRIDPICK_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${GRIDPICK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GRIDPICK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GRIDPICK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GRIDPICK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
