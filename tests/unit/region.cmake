quibbet_test(region_unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rgn_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rgn_create_test.cpp
  LIBS quibbet_rgn GTest::gtest_main
  LABELS unit)
