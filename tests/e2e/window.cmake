# The game window's mouse handling, menu, exit and version dialog, end to end.
if(TARGET quibbet OR EXISTS ${CMAKE_SOURCE_DIR}/main.cpp)
  quibbet_e2e_test(e2e_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp PROGRAMS quibbet)
  # The icon the dialog shows comes from the art data.
  target_link_libraries(e2e_window PRIVATE quibbet_art X11::X11)
endif()
