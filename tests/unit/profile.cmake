# Profile files and the settings services built on them.
quibbet_test(profile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
  LIBS quibbet_platform GTest::gtest_main
  LABELS unit)
