add_executable(bench_frame ${CMAKE_CURRENT_LIST_DIR}/bench_frame.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_main.cpp)
target_link_libraries(bench_frame PRIVATE quibbet_game benchmark::benchmark)
