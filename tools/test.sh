#!/usr/bin/env bash
# Installs what is missing, builds every target and runs the whole test suite.
#
# The work is a list of stages. Each runs even when an earlier one failed, so a
# sanitizer failure never hides the main suite's result; a summary of all of
# them follows the main suite, and the exit status is non-zero if any failed.
# A stage is one line, `stage NAME command...`; for several commands define a
# function and pass its name. Inside a stage the first failing command ends it.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stage_names=()
stage_results=()
stage_seconds=()

stage() {
  local name=$1
  shift
  echo "=== stage $name: $*"
  local start=$SECONDS
  # A subshell outside any condition, because bash ignores `set -e` inside a
  # function called from an `if`.
  (set -e; "$@")
  local status=$?
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - start)))
  if [ "$status" -eq 0 ]; then
    stage_results+=(pass)
  else
    stage_results+=("FAIL ($status)")
  fi
}

print_summary() {
  local failed=0 i
  echo
  echo "=== stages"
  for i in "${!stage_names[@]}"; do
    printf '%-12s %-10s %5ss\n' "${stage_names[$i]}" "${stage_results[$i]}" "${stage_seconds[$i]}"
    [ "${stage_results[$i]}" = pass ] || failed=$((failed + 1))
  done
  if [ "$failed" -eq 0 ]; then
    echo "all ${#stage_names[@]} stages passed"
  else
    echo "$failed of ${#stage_names[@]} stages failed"
  fi
  [ "$failed" -eq 0 ]
}

# The Windows modules first: the Linux test run loads them under Wine.
windows_build() {
  local target=$1 dir=build/${1%%:*}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-${target##*:}.cmake" \
    -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=OFF -DCORVALEN_CLI=OFF
  cmake --build "$dir" -j "$jobs"
}

linux_build() {
  cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCORVALEN_WIN32_DLL="$PWD/build/win32/formats/vst2/CorvalenVST.dll" \
    -DCORVALEN_WIN64_DLL="$PWD/build/win64/formats/vst2/CorvalenVST.dll"
  cmake --build build/linux -j "$jobs"
}

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, Linux
# only (no Windows modules, so no Wine tests). The peer modules leak inside
# code that is unloaded before the leak report could name it, so their tests
# run without leak checking.
asan_suite() {
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALEN_SANITIZE=ON -DCORVALEN_BENCH=OFF
  cmake --build build/asan -j "$jobs"
  local status=0
  LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp" \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" -E '^PeerModules\.' || status=$?
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan --output-on-failure -j "$jobs" -R '^PeerModules\.' || status=$?
  return "$status"
}

# The tests where settings change on other threads while audio runs, under
# ThreadSanitizer: every report is a failure, and nothing of ours is
# suppressed.
tsan_suite() {
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALEN_TSAN=ON \
    -DCORVALEN_BENCH=OFF -DCORVALEN_CLI=OFF
  cmake --build build/tsan -j "$jobs" --target core_tests robust_tests
  TSAN_OPTIONS="halt_on_error=1 abort_on_error=1" \
    ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R '^(Handoff|Threads)\.'
}

# A minute of the fuzz target (libFuzzer, clang) from the committed seeds,
# grown in a copy so the seeds stay as they are.
fuzz_minute() {
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVALEN_FUZZ=ON -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=OFF -DCORVALEN_CLI=OFF
  cmake --build build/fuzz -j "$jobs" --target corvalen_fuzz
  rm -rf build/fuzz/corpus && cp -r fuzz/corpus build/fuzz/corpus
  build/fuzz/fuzz/corvalen_fuzz -max_total_time=60 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/ build/fuzz/corpus
}

stage deps tools/install-deps.sh # every list: the demo's and the rest
stage win32 windows_build win32:i686
stage win64 windows_build win64:x86_64
stage linux linux_build
stage asan asan_suite
stage tsan tsan_suite
stage fuzz fuzz_minute
# New stages go above this line. The main suite stays last, Wine tests
# included, so that its summary closes the test output.
stage main ctest --test-dir build/linux --output-on-failure -j "$jobs"

print_summary
