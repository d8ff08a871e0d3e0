# Profile files and the settings services built on them. Neither needs a
# window, so they run on GoogleTest's own main.
quibbet_test(profile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
  LIBS quibbet_platform GTest::gtest_main
  LABELS unit)
quibbet_test(profile_safety_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_safety_test.cpp
  LIBS quibbet_platform GTest::gtest_main
  LABELS unit)
quibbet_test(settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS quibbet_rgn GTest::gtest_main
  LABELS unit)
