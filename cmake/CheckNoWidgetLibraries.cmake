# cmake -DPROGRAM=path -P CheckNoWidgetLibraries.cmake
# Fails when PROGRAM needs a widget-stack library at run time (its NEEDED entries).
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dyn RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dyn}")
foreach(line IN LISTS needed)
  if(line MATCHES "libQt6(Widgets|Gui|PrintSupport|OpenGL)|QCustomPlot")
    message(FATAL_ERROR "${PROGRAM} needs a widget library at run time: ${line}")
  endif()
endforeach()
message(STATUS "${PROGRAM}: no widget library needed")
