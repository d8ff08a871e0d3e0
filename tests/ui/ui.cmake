find_package(Qt6 REQUIRED COMPONENTS Test)
quibbet_test(ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_main.cpp
  LIBS quibbet_game Qt6::Test
  LABELS ui)
quibbet_test(menu_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_main.cpp
  LIBS quibbet_ui
  LABELS ui)
