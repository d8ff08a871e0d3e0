# cpack on a machine without `file` or without dpkg-shlibdeps stops with a
# line that names what is missing, and makes no package: one made there would
# depend on the font alone. The tools are hidden by a search path that holds
# only what cpack needs besides them (the system folders left out of its
# search).
include(${CMAKE_CURRENT_LIST_DIR}/require.cmake)
require_variables(BUILD WORK CPACK)
foreach(case "file;dpkg dpkg-query dpkg-shlibdeps" "dpkg-shlibdeps;dpkg dpkg-query file")
  list(GET case 0 hidden)
  list(GET case 1 shown)
  set(bin ${WORK}/without-${hidden}/bin)
  set(out ${WORK}/without-${hidden}/packages)
  file(REMOVE_RECURSE ${WORK}/without-${hidden})
  file(MAKE_DIRECTORY ${bin} ${out})
  separate_arguments(shown)
  foreach(tool ${shown})
    find_program(found_${tool} ${tool} REQUIRED)
    file(CREATE_LINK ${found_${tool}} ${bin}/${tool} SYMBOLIC)
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${bin}
                          ${CPACK} -G DEB -B ${out} -D CMAKE_FIND_USE_CMAKE_SYSTEM_PATH=FALSE
                  WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
  file(GLOB_RECURSE made ${out}/*.deb)
  if(rc EQUAL 0 OR made)
    message(FATAL_ERROR "without ${hidden}: cpack ended with ${rc} and made '${made}':\n${said}")
  endif()
  # CMake wraps a message to its width.
  string(REGEX REPLACE "[ \n]+" " " flat "${said}")
  if(NOT flat MATCHES "quibbet: the package's library dependencies need ${hidden} \\(apt-get install ")
    message(FATAL_ERROR "without ${hidden}: cpack did not say what is missing:\n${said}")
  endif()
  message(STATUS "without ${hidden}: cpack stopped (${rc})")
endforeach()
