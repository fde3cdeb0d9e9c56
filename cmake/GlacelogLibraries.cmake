# The two kinds of library every subsystem is built from.
#
#   gl_core_library(NAME SOURCES ... [LIBS ...] [PRIVATE_LIBS ...] [INCLUDE_DIRS ...])
#   gl_ui_library(NAME SOURCES ... [LIBS ...] [PRIVATE_LIBS ...] [INCLUDE_DIRS ...])
#
# A core library holds logic: plain C++, QtCore and the C libraries. glacelog-cli
# and the logic tests link core libraries only, so they run without a display
# and ship without the widget stack. A ui library holds windows and may link Qt
# Widgets, Qt Gui and QCustomPlot. INCLUDE_DIRS defaults to the calling folder;
# LIBS are linked PUBLIC, PRIVATE_LIBS PRIVATE.
#
# gl_check_core_libraries(), called once after every library is defined, stops
# the configure when a core library reaches a widget library or a ui library,
# directly or through anything it links.

set(GL_UI_ONLY_TARGETS Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::OpenGL Qt6::OpenGLWidgets
    QCustomPlotQt6::QCustomPlotQt6)

function(_gl_library kind name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS;PRIVATE_LIBS;INCLUDE_DIRS" ${ARGN})
  if(NOT L_INCLUDE_DIRS)
    set(L_INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${L_INCLUDE_DIRS})
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY GL_${kind}_LIBRARIES ${name})
endfunction()

function(gl_core_library name)
  _gl_library(CORE ${name} ${ARGN})
endfunction()

function(gl_ui_library name)
  _gl_library(UI ${name} ${ARGN})
endfunction()

# An umbrella over several ui libraries of one subsystem, for the window and its tests.
function(gl_ui_group name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARGN})
  set_property(GLOBAL APPEND PROPERTY GL_UI_LIBRARIES ${name})
endfunction()

# Walks what `target` links (PUBLIC, PRIVATE and INTERFACE alike: a static
# library hands all of them on to whoever links it) and sets `out` to the
# first chain that reaches a forbidden target, or to "" when none does.
function(_gl_find_forbidden target chain forbidden out)
  set(${out} "" PARENT_SCOPE)
  set(libs)
  if(TARGET ${target})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${target} LINK_LIBRARIES)
      if(own)
        list(APPEND libs ${own})
      endif()
    endif()
    get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
  endif()
  foreach(lib IN LISTS libs)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "^\\$<" OR lib STREQUAL "")
      continue()
    endif()
    if(lib IN_LIST forbidden)
      set(${out} "${chain} -> ${lib}" PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${lib} AND NOT lib IN_LIST _gl_seen)
      list(APPEND _gl_seen ${lib})
      set(_gl_seen ${_gl_seen} PARENT_SCOPE)
      _gl_find_forbidden(${lib} "${chain} -> ${lib}" "${forbidden}" hit)
      if(hit)
        set(${out} "${hit}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

function(gl_check_core_libraries)
  get_property(core GLOBAL PROPERTY GL_CORE_LIBRARIES)
  get_property(ui GLOBAL PROPERTY GL_UI_LIBRARIES)
  set(forbidden ${GL_UI_ONLY_TARGETS} ${ui})
  foreach(lib IN LISTS core)
    set(_gl_seen)
    _gl_find_forbidden(${lib} ${lib} "${forbidden}" hit)
    if(hit)
      message(FATAL_ERROR "core target ${lib} reaches the widget stack: ${hit}\n"
                          "Move the widget code into the subsystem's ui library (gl_ui_library).")
    endif()
  endforeach()
endfunction()

# A program held to the same rule as the core libraries (glacelog-cli).
function(gl_core_program name)
  set_property(GLOBAL APPEND PROPERTY GL_CORE_LIBRARIES ${name})
endfunction()

# gl_folder_sources(VAR [EXCEPT file...]): every .cpp and .h of the calling
# folder but the listed ones. A subsystem lists its widget files for the ui
# library and takes the rest for the core, so a new file joins the core
# unless it is listed (and fails to compile there if it needs widgets).
function(gl_folder_sources var)
  cmake_parse_arguments(F "" "" "EXCEPT" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(f IN LISTS F_EXCEPT)
    list(REMOVE_ITEM found ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()
