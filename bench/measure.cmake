# The measurement script's eyes on the screen (bench/measure.sh): it uses the
# end-to-end harness's picture of the game's first frame, and XTEST to press
# the game's start keys.
if(TARGET quibbet_e2e_support)
  if(NOT TARGET X11::Xtst)
    message(WARNING "quibbet_frame_watch left out: it needs libxtst-dev")
  else()
    add_executable(quibbet_frame_watch ${CMAKE_CURRENT_LIST_DIR}/frame_watch.cpp)
    target_include_directories(quibbet_frame_watch PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e/support)
    target_link_libraries(quibbet_frame_watch PRIVATE quibbet_e2e_support quibbet_art X11::X11 X11::Xtst)
  endif()
endif()
