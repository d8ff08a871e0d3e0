# Placement on a desktop of several monitors, headless: the toolkit's
# offscreen platform reads the monitors from a file the test writes.
quibbet_test(monitor_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitors_test.cpp
  LIBS quibbet_forms
  LABELS scenario)
