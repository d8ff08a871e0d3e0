quibbet_test(scenario_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp ${CMAKE_CURRENT_LIST_DIR}/player_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/enemy_test.cpp ${CMAKE_CURRENT_LIST_DIR}/flow_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/long_game_test.cpp ${CMAKE_CURRENT_LIST_DIR}/plate_test.cpp
          ${CMAKE_SOURCE_DIR}/tests/support/gui_main.cpp
  LIBS quibbet_game
  LABELS scenario)
