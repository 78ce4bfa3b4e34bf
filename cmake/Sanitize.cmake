# CORVALEN_SANITIZE builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer, any report fatal, so the test suite fails on it.
# CORVALEN_FUZZ (clang only) adds libFuzzer's coverage to every target and
# builds the fuzz target in fuzz/.
option(CORVALEN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CORVALEN_FUZZ "Build the libFuzzer target (clang)" OFF)

if(CORVALEN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "CORVALEN_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()
if(CORVALEN_SANITIZE OR CORVALEN_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CORVALEN_FUZZ)
  # Comparison tracing would cost more than the whole per-sample path;
  # the branch counters alone find the way through the host calls.
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp)
endif()
