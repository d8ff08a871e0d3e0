quibbet_test(art_unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/art_pictures_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art_font_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art_icon_test.cpp
  LIBS quibbet_art GTest::gtest_main
  LABELS unit)

quibbet_test(art_form_unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/art_form_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_main.cpp
  LIBS quibbet_art
  LABELS unit)
