quibbet_test(soak_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/soak_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_main.cpp
  LIBS quibbet_game
  LABELS soak
  TIMEOUT 1800)
