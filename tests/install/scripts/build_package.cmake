# Builds the play-only configuration (no tests, no benchmarks) as a stripped
# Release and makes the Debian package from it with CPack. The folder is kept,
# so a later run builds only what changed.
include(${CMAKE_CURRENT_LIST_DIR}/require.cmake)
require_variables(SOURCE WORK VERSION)
set(build ${WORK}/package-build)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed: ${rc}")
  endif()
endfunction()

run("configure" ${CMAKE_COMMAND} -S ${SOURCE} -B ${build} -DCMAKE_BUILD_TYPE=Release
    -DQUIBBET_TESTS=OFF -DQUIBBET_BENCH=OFF)
run("build" ${CMAKE_COMMAND} --build ${build} -j 4)
file(SIZE ${build}/quibbet size)
message(STATUS "play-only Release binary before stripping: ${size} bytes")

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg --print-architecture failed: ${rc}")
endif()
set(deb ${build}/quibbet_${VERSION}_${arch}.deb)
file(REMOVE ${deb})
run("cpack" ${CMAKE_COMMAND} -E chdir ${build} cpack -G DEB)
if(NOT EXISTS ${deb})
  message(FATAL_ERROR "cpack made no ${deb}")
endif()
file(CREATE_LINK ${deb} ${WORK}/quibbet.deb SYMBOLIC)
message(STATUS "package: ${deb}")
