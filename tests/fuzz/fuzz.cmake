# The profile reader and writer under libFuzzer. libFuzzer comes with clang
# while the project builds with g++, so the fuzzer is compiled by a command of
# its own, from the profile source and the driver alone.
find_program(QUIBBET_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)

set(quibbet_fuzz_flags -std=c++20 -g -O1 -fno-omit-frame-pointer -Wall -Wextra
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)

# clang without its run-time libraries (libclang-rt-*-dev) compiles but cannot
# link a fuzzer; find that out now rather than halfway through the build. Only
# success is remembered, so installing the libraries later is noticed.
if(QUIBBET_CLANGXX AND NOT QUIBBET_CLANG_FUZZER_WORKS)
  set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz-probe)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(
    COMMAND ${QUIBBET_CLANGXX} ${quibbet_fuzz_flags} ${probe_dir}/probe.cpp -o ${probe_dir}/probe
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(QUIBBET_CLANG_FUZZER_WORKS TRUE CACHE INTERNAL "clang++ can link libFuzzer programs")
  endif()
endif()

if(NOT QUIBBET_CLANGXX OR NOT QUIBBET_CLANG_FUZZER_WORKS)
  message(STATUS "No clang++ with libFuzzer: the profile fuzz test is left out "
                 "(apt-get install clang libclang-rt-14-dev)")
  return()
endif()

set(profile_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/profile_fuzzer)
add_custom_command(
  OUTPUT ${profile_fuzzer}
  COMMAND ${QUIBBET_CLANGXX} ${quibbet_fuzz_flags} -I${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/platform/profile.cpp ${CMAKE_CURRENT_LIST_DIR}/profile_fuzz.cpp
          -o ${profile_fuzzer}
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/profile.cpp ${CMAKE_SOURCE_DIR}/platform/profile.h
          ${CMAKE_CURRENT_LIST_DIR}/profile_fuzz.cpp
  COMMENT "Building the profile fuzzer with ${QUIBBET_CLANGXX}"
  VERBATIM)
add_custom_target(profile_fuzzer ALL DEPENDS ${profile_fuzzer})

# New inputs go to a corpus in the build tree; the seeds in the repository are
# only read. A crash leaves its input beside the corpus.
set(profile_fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/profile_fuzz)
file(MAKE_DIRECTORY ${profile_fuzz_work}/corpus)
add_test(NAME profile_fuzz
  COMMAND ${profile_fuzzer} -max_total_time=25 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix=${profile_fuzz_work}/
          ${profile_fuzz_work}/corpus ${CMAKE_CURRENT_LIST_DIR}/corpus)
set_tests_properties(profile_fuzz PROPERTIES LABELS fuzz TIMEOUT 120)
