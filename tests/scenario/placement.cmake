quibbet_test(placement_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/placement_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_main.cpp
  LIBS quibbet_game
  LABELS scenario)
