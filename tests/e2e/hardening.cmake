# The game against what it cannot control: settings files it did not write,
# an X server that goes away, a display scaled up.
if(TARGET quibbet OR EXISTS ${CMAKE_SOURCE_DIR}/main.cpp)
  quibbet_e2e_test(e2e_badfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/badfiles_test.cpp PROGRAMS quibbet)
  target_link_libraries(e2e_badfiles PRIVATE quibbet_art)
endif()
if(TARGET quibbet OR EXISTS ${CMAKE_SOURCE_DIR}/main.cpp)
  quibbet_e2e_test(e2e_display SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp PROGRAMS quibbet)
  target_link_libraries(e2e_display PRIVATE quibbet_art)
endif()
# The global key state from the X server, alone and in the game.
if(TARGET quibbet OR EXISTS ${CMAKE_SOURCE_DIR}/main.cpp)
  quibbet_e2e_test(e2e_x11keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11keys_test.cpp PROGRAMS quibbet)
  target_link_libraries(e2e_x11keys PRIVATE quibbet_platform PkgConfig::XCB_XINPUT)
endif()
