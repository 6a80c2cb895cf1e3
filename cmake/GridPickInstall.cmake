# What `cmake --install` puts under the prefix:
#   lib/          the layers' static libraries (GridPick::Core) and gridpick_qt (GridPick::Widgets)
#   include/gridpick/<layer>/...  the public headers, laid out as in src/ so their own
#                 includes ("data/recordset.h") resolve; no private header, no engine
#                 internals, no demo
#   lib/cmake/GridPick/  the package config, version and exported targets
#   lib/pkgconfig/gridpick.pc  the core for pkg-config users
#   bin/          the command-line host and the demo
#   lib/qt6/plugins/designer/  the Qt Designer plugin (when built)
#
# GridPick::Core exports the layers as they are, one static library a layer, rather than
# a second, merged library: the build, the tests and the layering check use exactly
# these libraries, and an application links the same objects. Their own dependencies
# come from cmake/GridPickDependencies.cmake, which the config reads again.
include(CMakePackageConfigHelpers)

set(GRIDPICK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/GridPick)
set(GRIDPICK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/gridpick)

set(_gp_core_layers gridpick_platform gridpick_data gridpick_grid gridpick_formfile
    gridpick_control gridpick_headless)
set_target_properties(gridpick_platform PROPERTIES EXPORT_NAME Platform)
set_target_properties(gridpick_data PROPERTIES EXPORT_NAME Data)
set_target_properties(gridpick_grid PROPERTIES EXPORT_NAME Grid)
set_target_properties(gridpick_formfile PROPERTIES EXPORT_NAME FormFile)
set_target_properties(gridpick_control PROPERTIES EXPORT_NAME Control)
set_target_properties(gridpick_headless PROPERTIES EXPORT_NAME Headless)
target_include_directories(gridpick_platform INTERFACE $<INSTALL_INTERFACE:${GRIDPICK_INCLUDE_DIR}>)
target_compile_features(gridpick_platform INTERFACE cxx_std_20)

# The whole core under one name, in the build as in the package.
add_library(gridpick_core INTERFACE)
set_target_properties(gridpick_core PROPERTIES EXPORT_NAME Core)
target_link_libraries(gridpick_core INTERFACE gridpick_headless)
add_library(GridPick::Core ALIAS gridpick_core)

# Every imported library a layer links must reach the package. One from the dependency
# list does; a pkg-config module found elsewhere (pkg_check_modules beside the layer) is
# taken into the package as it was found; anything else is a configuration error.
set(GRIDPICK_EXTRA_DEPENDENCIES "")
function(gridpick_check_dependencies)
  set(extra "")
  foreach(t ${ARGN})
    get_target_property(libs ${t} LINK_LIBRARIES)
    get_target_property(ilibs ${t} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs ilibs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(NOT lib MATCHES "::" OR lib MATCHES "^(Qt6|GridPick)::" OR lib IN_LIST GRIDPICK_DEPENDENCY_TARGETS)
        continue()
      endif()
      set(prefix "")
      if(lib MATCHES "^PkgConfig::(.+)$")
        set(prefix ${CMAKE_MATCH_1})
      endif()
      if(prefix AND DEFINED CACHE{${prefix}_MODULE_NAME})
        set(line "gridpick_pkg_dependency(${prefix} ${${prefix}_MODULE_NAME})")
        if(NOT line IN_LIST extra)
          list(APPEND extra "${line}")
          list(APPEND GRIDPICK_PC_REQUIRES ${${prefix}_MODULE_NAME})
        endif()
      else()
        message(FATAL_ERROR "${t} links ${lib}, which the installed package would not find: "
                "find it with gridpick_dependency() in cmake/GridPickDependencies.cmake "
                "instead of find_package().")
      endif()
    endforeach()
  endforeach()
  list(JOIN extra "\n" text)
  set(GRIDPICK_EXTRA_DEPENDENCIES "${text}" PARENT_SCOPE)
  set(GRIDPICK_PC_REQUIRES ${GRIDPICK_PC_REQUIRES} PARENT_SCOPE)
endfunction()
gridpick_check_dependencies(${_gp_core_layers})
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/GridPickExtraDependencies.cmake
     "# pkg-config modules the layers found beside themselves, as they were found.\n"
     "${GRIDPICK_EXTRA_DEPENDENCIES}\n")

install(TARGETS ${_gp_core_layers} gridpick_core EXPORT GridPickCore
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT GridPickCore NAMESPACE GridPick:: FILE GridPickCoreTargets.cmake
  DESTINATION ${GRIDPICK_CMAKE_DIR})

# The public headers: every header below src/ but the private ones, the engines' and the
# demo's. A header is private when it is named *_p.h or includes a private header
# (a layer's own helper that tests may include but applications cannot build against).
file(GLOB_RECURSE _gp_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
     ${PROJECT_SOURCE_DIR}/src/*.h)
list(FILTER _gp_headers EXCLUDE REGEX "^(data/engines|hosts/qt/demo)/")
if(NOT TARGET gridpick_qt)
  list(FILTER _gp_headers EXCLUDE REGEX "^hosts/qt/")
endif()
# The Windows hosts' headers need the system's own headers: only a Windows build has them.
if(NOT WIN32)
  list(FILTER _gp_headers EXCLUDE REGEX "^hosts/(com|win32)/")
endif()
set(_gp_private ${_gp_headers})
list(FILTER _gp_private INCLUDE REGEX "_p\\.h$")
set(_gp_grew TRUE)
while(_gp_grew)
  set(_gp_grew FALSE)
  foreach(h ${_gp_headers})
    if(h IN_LIST _gp_private)
      continue()
    endif()
    file(STRINGS ${PROJECT_SOURCE_DIR}/src/${h} _gp_includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${_gp_includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" inc "${line}")
      if(inc IN_LIST _gp_private)
        list(APPEND _gp_private ${h})
        set(_gp_grew TRUE)
        break()
      endif()
    endforeach()
  endforeach()
endwhile()
foreach(h ${_gp_headers})
  if(NOT h IN_LIST _gp_private)
    get_filename_component(dir ${h} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/src/${h} DESTINATION ${GRIDPICK_INCLUDE_DIR}/${dir})
  endif()
endforeach()

install(TARGETS gridpick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(TARGET gridpick_qt)
  set_target_properties(gridpick_qt PROPERTIES EXPORT_NAME Widgets)
  target_link_libraries(gridpick_qt INTERFACE $<INSTALL_INTERFACE:GridPick::Core>)
  add_library(GridPick::Widgets ALIAS gridpick_qt)
  install(TARGETS gridpick_qt EXPORT GridPickWidgets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT GridPickWidgets NAMESPACE GridPick:: FILE GridPickWidgetsTargets.cmake
    DESTINATION ${GRIDPICK_CMAKE_DIR})
  install(TARGETS gridpick-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(TARGET gridpick_designer)
  # Qt's plugin folder below the prefix: with the prefix /usr on Debian, the one Designer
  # reads; elsewhere, add <prefix>/<libdir>/qt6/plugins to QT_PLUGIN_PATH.
  set(GRIDPICK_DESIGNER_PLUGIN_DIR "${CMAKE_INSTALL_LIBDIR}/qt6/plugins/designer" CACHE STRING
      "Where the Qt Designer plugin is installed, below the prefix")
  install(TARGETS gridpick_designer LIBRARY DESTINATION ${GRIDPICK_DESIGNER_PLUGIN_DIR})
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/GridPickConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/GridPickConfig.cmake
  INSTALL_DESTINATION ${GRIDPICK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/GridPickConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/GridPickConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/GridPickConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/GridPickDependencies.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/GridPickExtraDependencies.cmake
        DESTINATION ${GRIDPICK_CMAKE_DIR})

# pkg-config: relocatable (the prefix is found from the file's own folder).
file(RELATIVE_PATH GRIDPICK_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" GRIDPICK_PC_TO_PREFIX "${GRIDPICK_PC_TO_PREFIX}")
list(JOIN GRIDPICK_PC_REQUIRES " " GRIDPICK_PC_REQUIRES_TEXT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/gridpick.pc.in ${CMAKE_CURRENT_BINARY_DIR}/gridpick.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/gridpick.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
