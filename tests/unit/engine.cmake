quibbet_test(engine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp ${CMAKE_CURRENT_LIST_DIR}/canvas_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp ${CMAKE_CURRENT_LIST_DIR}/compositor_test.cpp
          ${CMAKE_SOURCE_DIR}/tests/support/gui_main.cpp
  LIBS quibbet_rgn
  LABELS unit)
