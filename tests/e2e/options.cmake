# The program's command line against the real binary: answers without a
# display, and where the options put the window on a real server.
if(TARGET quibbet OR EXISTS ${CMAKE_SOURCE_DIR}/main.cpp)
  quibbet_e2e_test(e2e_command_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp PROGRAMS quibbet)
  target_link_libraries(e2e_command_line PRIVATE quibbet_art quibbet_version)
endif()
