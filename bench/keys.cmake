# Key polling against a real X server, which the benchmark starts itself with
# the end-to-end harness (built with the tests).
if(TARGET quibbet_e2e_support)
  add_executable(bench_keys ${CMAKE_CURRENT_LIST_DIR}/bench_keys.cpp)
  target_link_libraries(bench_keys PRIVATE quibbet_rgn quibbet_e2e_support benchmark::benchmark)
endif()
