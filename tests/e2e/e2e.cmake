# End-to-end tests: the real programs on a private X server (Xvfb) under a
# real window manager (openbox), driven through xdotool and read back from the
# server's own pixels. Every test case starts its own server on a display the
# server picks itself, so `ctest -j` runs them side by side; select them with
# `ctest -L e2e`, leave them out with `ctest -LE e2e`.
find_package(Qt6 REQUIRED COMPONENTS Gui)

add_library(quibbet_e2e_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/support/e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/support/e2e.h)
target_include_directories(quibbet_e2e_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support)
target_link_libraries(quibbet_e2e_support PUBLIC GTest::gtest Qt6::Gui PRIVATE X11::X11)
# Captures worth keeping land here; QUIBBET_E2E_ARTIFACTS in the environment
# moves them.
target_compile_definitions(quibbet_e2e_support PRIVATE
  QUIBBET_E2E_ARTIFACTS="${CMAKE_BINARY_DIR}/artifacts")

# quibbet_e2e_test(NAME SOURCES ... PROGRAMS targets ...): a GoogleTest
# program whose cases carry the label e2e. Each program it runs is built
# first, and its path reaches the test as the macro E2E_PATH_<TARGET> (upper
# case), which an environment variable of the same name overrides.
function(quibbet_e2e_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PROGRAMS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quibbet_e2e_support GTest::gtest_main)
  foreach(program IN LISTS ARG_PROGRAMS)
    string(TOUPPER "E2E_PATH_${program}" macro)
    target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endforeach()
  gtest_discover_tests(${name} PROPERTIES LABELS e2e TIMEOUT 120 DISCOVERY_TIMEOUT 60)
endfunction()

# The harness proves itself on the floor window of the benchmarks.
if(QUIBBET_BENCH)
  quibbet_e2e_test(e2e_harness SOURCES ${CMAKE_CURRENT_LIST_DIR}/harness_test.cpp
    PROGRAMS quibbet_floor quibbet_xlib_floor)
endif()
if(TARGET quibbet OR EXISTS ${CMAKE_SOURCE_DIR}/main.cpp)
  quibbet_e2e_test(e2e_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp PROGRAMS quibbet)
endif()
