# The ways the game ends besides its menu: signals, the window manager's close,
# a display that goes away, double-clicks, copies ending together, and writes
# cut short by a fault preloaded into the game.
if(TARGET quibbet OR EXISTS ${CMAKE_SOURCE_DIR}/main.cpp)
  add_library(quibbet_faults SHARED ${CMAKE_CURRENT_LIST_DIR}/support/faults.cpp)
  target_link_libraries(quibbet_faults PRIVATE ${CMAKE_DL_LIBS})
  # Fifty rounds of twenty copies starting and ending take a minute or more.
  quibbet_e2e_test(e2e_ending SOURCES ${CMAKE_CURRENT_LIST_DIR}/ending_test.cpp PROGRAMS quibbet quibbet_faults
    TIMEOUT 900)
  target_link_libraries(e2e_ending PRIVATE quibbet_art X11::X11)
endif()
