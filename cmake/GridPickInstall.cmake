# What `cmake --install` puts under the prefix:
#   lib/          the layers' libraries (GridPick::Core), the Jet and ODBC engines
#                 (GridPick::Jet, GridPick::Odbc) and gridpick_qt (GridPick::Widgets):
#                 shared with versioned names, or static (BUILD_SHARED_LIBS)
#   include/gridpick/<layer>/...  the public headers, named in GRIDPICK_PUBLIC_HEADERS
#                 below, included as <gridpick/control/gridpick.h>
#   lib/cmake/GridPick/  the package config, version and exported targets
#   lib/pkgconfig/gridpick.pc, gridpick-jet.pc, gridpick-odbc.pc, gridpick-qt.pc
#   bin/          the command-line host and the demo
#   lib/qt6/plugins/designer/  the Qt Designer plugin (when built)
#
# GridPick::Core exports the layers as they are, one library a layer, rather than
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
target_include_directories(gridpick_platform INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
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
gridpick_check_dependencies(${_gp_core_layers} gridpick_jet gridpick_odbc)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/GridPickExtraDependencies.cmake
     "# pkg-config modules the layers found beside themselves, as they were found.\n"
     "${GRIDPICK_EXTRA_DEPENDENCIES}\n")

install(TARGETS ${_gp_core_layers} gridpick_core EXPORT GridPickCore
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT GridPickCore NAMESPACE GridPick:: FILE GridPickCoreTargets.cmake
  DESTINATION ${GRIDPICK_CMAKE_DIR})

# The engines beside SQLite, a component each.
set_target_properties(gridpick_jet PROPERTIES EXPORT_NAME Jet)
set_target_properties(gridpick_odbc PROPERTIES EXPORT_NAME Odbc)
add_library(GridPick::Jet ALIAS gridpick_jet)
add_library(GridPick::Odbc ALIAS gridpick_odbc)
if(BUILD_SHARED_LIBS)
  install(FILES ${PROJECT_SOURCE_DIR}/src/data/engines/use_jet.cpp ${PROJECT_SOURCE_DIR}/src/data/engines/use_odbc.cpp
          DESTINATION ${CMAKE_INSTALL_DATADIR}/gridpick)
endif()
foreach(_gp_engine Jet Odbc)
  string(TOLOWER ${_gp_engine} _gp_lower)
  install(TARGETS gridpick_${_gp_lower} EXPORT GridPick${_gp_engine}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT GridPick${_gp_engine} NAMESPACE GridPick:: FILE GridPick${_gp_engine}Targets.cmake
    DESTINATION ${GRIDPICK_CMAKE_DIR})
endforeach()

# The public headers, by name: what an application may include, as <gridpick/...>. The
# rest of src/ is the libraries' own (private *_p.h, the engines, the find index, the
# criteria parser, the layout, the demo) and is not installed. The installed copies
# include each other as <gridpick/...>, so nothing but <prefix>/include goes on an
# application's include path and no folder of ours (data/, platform/) can meet one of
# its own; a public header that includes a header not on this list fails the
# configuration.
set(GRIDPICK_PUBLIC_HEADERS
  control/gridpick.h          # the control: what a host calls
  control/events.h            # the events' identifiers and arguments
  control/interface.h         # late-bound calls by member identifier
  control/typelib.h           # the type library's text
  control/literal.h           # values written and read as text (the trace's form)
  control/error_report.h      # the error report the control shows (a member of the control)
  grid/listgrid.h             # the list grid model (a child of the control, driven by hosts)
  data/datacontrol.h          # the data control (a child of the control) and openRecordset
  data/recordset.h            # the recordset as the control hands it out
  data/open_limits.h          # the limits of an opening a host sets
  data/sqlscript.h            # databases made from SQL text (samples, tests)
  platform/container.h        # the site and the property store interfaces
  platform/memory_store.h     # the property store in memory
  platform/variant.h
  platform/locale.h
  platform/font.h
  platform/colors.h
  platform/error.h
  platform/flags.h
  platform/build.h
  platform/keys.h
  platform/textbox.h          # the text box and button models (children of the control)
  formfile/store_file.h       # the form file
  hosts/headless/headless_host.h)
if(TARGET gridpick_qt)
  list(APPEND GRIDPICK_PUBLIC_HEADERS
    hosts/qt/gridpick_widget.h  # the Qt widget
    hosts/qt/qt_convert.h)      # its conversions between Qt's types and the control's
endif()
set(_gp_public_dir ${CMAKE_CURRENT_BINARY_DIR}/public-headers/gridpick)
foreach(h ${GRIDPICK_PUBLIC_HEADERS})
  set(_gp_in ${PROJECT_SOURCE_DIR}/src/${h})
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_gp_in})
  file(READ ${_gp_in} _gp_text)
  string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" _gp_includes "${_gp_text}")
  foreach(inc ${_gp_includes})
    string(REGEX REPLACE "^#[ \t]*include[ \t]*\"([^\"]+)\"$" "\\1" target "${inc}")
    if(NOT target IN_LIST GRIDPICK_PUBLIC_HEADERS)
      message(FATAL_ERROR "The public header ${h} includes ${target}, which is not public: add it to "
              "GRIDPICK_PUBLIC_HEADERS in cmake/GridPickInstall.cmake or include it only in sources.")
    endif()
    string(REPLACE "${inc}" "#include <gridpick/${target}>" _gp_text "${_gp_text}")
  endforeach()
  file(GENERATE OUTPUT ${_gp_public_dir}/${h} CONTENT "${_gp_text}")
  get_filename_component(dir ${h} DIRECTORY)
  install(FILES ${_gp_public_dir}/${h} DESTINATION ${GRIDPICK_INCLUDE_DIR}/${dir})
endforeach()

install(TARGETS gridpick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(TARGET gridpick_qt)
  set_target_properties(gridpick_qt PROPERTIES EXPORT_NAME Widgets)
  target_link_libraries(gridpick_qt INTERFACE $<INSTALL_INTERFACE:GridPick::Core>)
  add_library(GridPick::Widgets ALIAS gridpick_qt)
  install(TARGETS gridpick_qt EXPORT GridPickWidgets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT GridPickWidgets NAMESPACE GridPick:: FILE GridPickWidgetsTargets.cmake
    DESTINATION ${GRIDPICK_CMAKE_DIR})
  install(TARGETS gridpick-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(TARGET gridpick_designer)
  # Qt's plugin folder below the prefix: with the prefix /usr on Debian, the one Designer
  # reads; elsewhere, add <prefix>/<libdir>/qt6/plugins to QT_PLUGIN_PATH.
  set(GRIDPICK_DESIGNER_PLUGIN_DIR "${CMAKE_INSTALL_LIBDIR}/qt6/plugins/designer" CACHE STRING
      "Where the Qt Designer plugin is installed, below the prefix")
  if(BUILD_SHARED_LIBS AND NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
    file(RELATIVE_PATH _gp_plugin_to_lib "/${GRIDPICK_DESIGNER_PLUGIN_DIR}" "/${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(gridpick_designer PROPERTIES INSTALL_RPATH "$ORIGIN/${_gp_plugin_to_lib}")
  endif()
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

# pkg-config: relocatable (the prefix is found from the file's own folder). One module a
# component: gridpick (the core), gridpick-jet, gridpick-odbc, gridpick-qt. A shared
# build's libraries bring their own dependencies, which the modules then require only
# privately. The core's headers are C++20; the standard flag is the core's alone, so
# gridpick-qt does not pass it on.
file(RELATIVE_PATH GRIDPICK_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" GRIDPICK_PC_TO_PREFIX "${GRIDPICK_PC_TO_PREFIX}")
function(gridpick_pc_module file name description requires requires_private libs cflags)
  set(GRIDPICK_PC_NAME "${name}")
  set(GRIDPICK_PC_DESCRIPTION "${description}")
  list(JOIN requires " " GRIDPICK_PC_REQUIRES_TEXT)
  list(JOIN requires_private " " GRIDPICK_PC_REQUIRES_PRIVATE_TEXT)
  set(GRIDPICK_PC_LIBS "${libs}")
  set(GRIDPICK_PC_CFLAGS "${cflags}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gridpick.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${file}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${file}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
set(_gp_core_libs "-L\${libdir} -lgridpick_headless -lgridpick_control -lgridpick_formfile -lgridpick_grid -lgridpick_data -lgridpick_platform")
set(_gp_engine_pc odbc libmdb)
set(_gp_core_pc ${GRIDPICK_PC_REQUIRES})
list(REMOVE_ITEM _gp_core_pc ${_gp_engine_pc})
if(BUILD_SHARED_LIBS)
  gridpick_pc_module(gridpick GridPick "The GridPick control's core: a data-bound drop-down grid, without a toolkit"
                     "" "${_gp_core_pc}" "${_gp_core_libs}" " -std=c++20")
  gridpick_pc_module(gridpick-jet "GridPick Jet" "GridPick's engine for Jet and ACE database files"
                     "gridpick" "libmdb" "-L\${libdir} -Wl,--push-state,--no-as-needed -lgridpick_jet -Wl,--pop-state" "")
  gridpick_pc_module(gridpick-odbc "GridPick ODBC" "GridPick's engine for database servers through ODBC"
                     "gridpick" "odbc" "-L\${libdir} -Wl,--push-state,--no-as-needed -lgridpick_odbc -Wl,--pop-state" "")
else()
  gridpick_pc_module(gridpick GridPick "The GridPick control's core: a data-bound drop-down grid, without a toolkit"
                     "${GRIDPICK_PC_REQUIRES}" "" "${_gp_core_libs}" " -std=c++20")
  gridpick_pc_module(gridpick-jet "GridPick Jet" "GridPick's engine for Jet and ACE database files (in the core)"
                     "gridpick" "" "" "")
  gridpick_pc_module(gridpick-odbc "GridPick ODBC" "GridPick's engine for database servers (in the core)"
                     "gridpick" "" "" "")
endif()
# The widget's header needs Qt and C++17 only, so gridpick-qt does not require the core's
# module (whose Cflags carry -std=c++20): a shared libgridpick_qt brings the core's
# libraries itself; a static one names them and their dependencies here. An application
# that also calls the control's own interface adds the gridpick module.
if(TARGET gridpick_qt)
  if(BUILD_SHARED_LIBS)
    gridpick_pc_module(gridpick-qt "GridPick Qt" "The GridPick control as a Qt widget"
                       "Qt6Widgets" "" "-L\${libdir} -lgridpick_qt" "")
  else()
    gridpick_pc_module(gridpick-qt "GridPick Qt" "The GridPick control as a Qt widget"
                       "Qt6Widgets;${GRIDPICK_PC_REQUIRES}" "" "-L\${libdir} -lgridpick_qt ${_gp_core_libs}" "")
  endif()
endif()
