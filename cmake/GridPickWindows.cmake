# The libraries of the Windows build, which MinGW-w64 from Debian offers few of: ODBC is
# the system's odbc32 (SQLite, Jet and ACE files and servers are all read through it),
# nlohmann-json comes from an include folder made here that holds only it (the host's
# /usr/include must never be searched by the cross compiler), GoogleTest is built from
# Debian's sources. Case folding (a table made from CaseFolding.txt) and the thread pool
# replace ICU and oneTBB, which have no MinGW builds.
include_guard(GLOBAL)

# GCC's hot and cold partitions break the 32-bit DWARF unwinder: an exception thrown from
# a function's cold part (a constructor's refusal, say) ends the program in terminate
# instead of reaching its handler.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options(-fno-reorder-blocks-and-partition)
endif()

set(GRIDPICK_WIN_INCLUDE ${CMAKE_BINARY_DIR}/win-include)
file(MAKE_DIRECTORY ${GRIDPICK_WIN_INCLUDE})
if(NOT EXISTS ${GRIDPICK_WIN_INCLUDE}/nlohmann)
  if(NOT EXISTS /usr/include/nlohmann/json.hpp)
    message(FATAL_ERROR "nlohmann-json is missing: install nlohmann-json3-dev (scripts/deps.sh)")
  endif()
  file(CREATE_LINK /usr/include/nlohmann ${GRIDPICK_WIN_INCLUDE}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE $<BUILD_INTERFACE:${GRIDPICK_WIN_INCLUDE}>)
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

add_library(gridpick_odbc32 INTERFACE)
target_link_libraries(gridpick_odbc32 INTERFACE odbc32)
add_library(PkgConfig::ODBC ALIAS gridpick_odbc32)

if(GRIDPICK_TESTS)
  set(GRIDPICK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
  if(NOT EXISTS ${GRIDPICK_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing: install googletest (scripts/deps.sh)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GRIDPICK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
