# Every library the GridPick libraries link, in one list that both the build and the
# installed package read: the build finds each one REQUIRED, an application's
# find_package(GridPick) finds the same ones through find_dependency, and the core's
# pkg-config file requires the pkg-config modules. A library added here is found by
# both, so the package cannot miss one the build uses.
#
#   gridpick_dependency(<find_package arguments> TARGETS <imported targets it makes>)
#   gridpick_pkg_dependency(<PREFIX> <pkg-config module>)   # makes PkgConfig::<PREFIX>
#
# Qt is the Widgets component's own and is found where that component is.
include_guard(GLOBAL)

# Set by the package config; unset (REQUIRED, for the build) otherwise.
if(NOT DEFINED GRIDPICK_FINDING_DEPENDENCIES)
  set(GRIDPICK_FINDING_DEPENDENCIES OFF)
endif()

macro(gridpick_dependency)
  cmake_parse_arguments(_gp_dep "" "PC" "TARGETS" ${ARGN})
  if(GRIDPICK_FINDING_DEPENDENCIES)
    find_dependency(${_gp_dep_UNPARSED_ARGUMENTS})
  else()
    find_package(${_gp_dep_UNPARSED_ARGUMENTS} REQUIRED)
  endif()
  list(APPEND GRIDPICK_DEPENDENCY_TARGETS ${_gp_dep_TARGETS})
  if(_gp_dep_PC)
    list(APPEND GRIDPICK_PC_REQUIRES ${_gp_dep_PC})
  endif()
endmacro()

macro(gridpick_pkg_dependency prefix module)
  if(GRIDPICK_FINDING_DEPENDENCIES)
    find_dependency(PkgConfig)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
    if(NOT ${prefix}_FOUND)
      set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE "pkg-config module ${module} not found")
      set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
    endif()
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  endif()
  list(APPEND GRIDPICK_DEPENDENCY_TARGETS PkgConfig::${prefix})
  list(APPEND GRIDPICK_PC_REQUIRES ${module})
endmacro()

# The Windows build's own few (cmake/GridPickWindows.cmake).
if(WIN32 AND NOT GRIDPICK_FINDING_DEPENDENCIES)
  include(${CMAKE_CURRENT_LIST_DIR}/GridPickWindows.cmake)
  return()
endif()

# --- The list. PC names the pkg-config module the core's .pc file requires for it.
gridpick_dependency(SQLite3 TARGETS SQLite::SQLite3 PC sqlite3)
gridpick_dependency(nlohmann_json 3 TARGETS nlohmann_json::nlohmann_json)
gridpick_dependency(ICU COMPONENTS uc TARGETS ICU::uc PC icu-uc)  # case folding of find criteria
gridpick_dependency(TBB TARGETS TBB::tbb PC tbb)  # parallel index builds
gridpick_pkg_dependency(ODBC odbc)  # the driver manager, for database servers
gridpick_pkg_dependency(MDB libmdb)  # mdbtools' library, for Jet and ACE files
