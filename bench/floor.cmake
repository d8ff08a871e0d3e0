# The frameless windows that repaint and do nothing else: what the game's
# measurements are compared against, and the end-to-end harness's own
# subjects. One through the toolkit, one straight on Xlib.
add_executable(quibbet_floor ${CMAKE_CURRENT_LIST_DIR}/floor.cpp)
target_link_libraries(quibbet_floor PRIVATE Qt6::Widgets)
add_executable(quibbet_xlib_floor ${CMAKE_CURRENT_LIST_DIR}/xlib_floor.cpp)
target_link_libraries(quibbet_xlib_floor PRIVATE X11::X11)
