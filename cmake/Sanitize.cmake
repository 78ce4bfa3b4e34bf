# CORVALEN_SANITIZE builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer, any report fatal, so the test suite fails on it.
# CORVALEN_FUZZ (clang only) adds libFuzzer's coverage to every target and
# builds the fuzz target in fuzz/.
option(CORVALEN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CORVALEN_FUZZ "Build the libFuzzer target (clang)" OFF)
# CORVALEN_TSAN builds every target with ThreadSanitizer, for the tests that
# change settings on one thread while another processes audio.
option(CORVALEN_TSAN "Build with ThreadSanitizer" OFF)
if(CORVALEN_TSAN AND (CORVALEN_SANITIZE OR CORVALEN_FUZZ))
  message(FATAL_ERROR "ThreadSanitizer does not combine with the other sanitizers: use a tree of its own")
endif()
if(CORVALEN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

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
