add_executable(bench_region ${CMAKE_CURRENT_LIST_DIR}/bench_region.cpp)
target_link_libraries(bench_region PRIVATE quibbet_rgn benchmark::benchmark)
