# The frameless window that repaints and does nothing else: what the game's
# measurements are compared against, and the end-to-end harness's own subject.
add_executable(quibbet_floor ${CMAKE_CURRENT_LIST_DIR}/floor.cpp)
target_link_libraries(quibbet_floor PRIVATE Qt6::Widgets)
