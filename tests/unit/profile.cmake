# Profile files and the settings services built on them.
quibbet_test(profile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
  LIBS quibbet_platform GTest::gtest_main
  LABELS unit)

# The settings services stand on the run time's App, which knows the program's
# folder and name.
if(EXISTS ${CMAKE_SOURCE_DIR}/platform/runtime.cpp)
  quibbet_test(settings_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
    LIBS quibbet_rgn GTest::gtest_main
    LABELS unit)
else()
  message(STATUS "platform/runtime.cpp is not there yet: settings_test is not built")
endif()
