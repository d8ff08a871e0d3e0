# Start-up with settings files far beyond any the game writes, under a cap on
# the address space.
if(TARGET quibbet OR EXISTS ${CMAKE_SOURCE_DIR}/main.cpp)
  quibbet_e2e_test(e2e_large_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/large_settings_test.cpp PROGRAMS quibbet)
  target_link_libraries(e2e_large_settings PRIVATE quibbet_art)
endif()
