# The manual page formats without a warning, where the terminal shows
# Japanese and where it shows only ASCII (the captions then read in romaji).
include(${CMAKE_CURRENT_LIST_DIR}/require.cmake)
require_variables(PAGE)
foreach(locale C.UTF-8 C)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=${locale} MANWIDTH=80 man --warnings -l ${PAGE}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
  if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man in ${locale} (${rc}):\n${warnings}")
  endif()
  foreach(heading NAME SYNOPSIS DESCRIPTION OPTIONS FILES NOTES)
    if(NOT page MATCHES "\n${heading}\n")
      message(FATAL_ERROR "man in ${locale}: no ${heading} section")
    endif()
  endforeach()
endforeach()
