#!/usr/bin/env bash
# Installs what is missing, builds every target and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)

# The Windows modules first: the Linux test run loads them under Wine.
for target in win32:i686 win64:x86_64; do
  dir=build/${target%%:*}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-${target##*:}.cmake" \
    -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=OFF -DCORVALEN_CLI=OFF
  cmake --build "$dir" -j "$jobs"
done

cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVALEN_WIN32_DLL="$PWD/build/win32/plugin/CorvalenVST.dll" \
  -DCORVALEN_WIN64_DLL="$PWD/build/win64/plugin/CorvalenVST.dll"
cmake --build build/linux -j "$jobs"

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer, Linux
# only (no Windows modules, so no Wine tests). The peer modules leak inside
# code that is unloaded before the leak report could name it, so their tests
# run without leak checking.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALEN_SANITIZE=ON -DCORVALEN_BENCH=OFF
cmake --build build/asan -j "$jobs"
LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp" \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -E '^PeerModules\.'
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan --output-on-failure -j "$jobs" -R '^PeerModules\.'

# A minute of the fuzz target (libFuzzer, clang) from the committed seeds,
# grown in a copy so the seeds stay as they are.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVALEN_FUZZ=ON -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=OFF -DCORVALEN_CLI=OFF
cmake --build build/fuzz -j "$jobs" --target corvalen_fuzz
rm -rf build/fuzz/corpus && cp -r fuzz/corpus build/fuzz/corpus
build/fuzz/fuzz/corvalen_fuzz -max_total_time=60 -max_len=4096 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/ build/fuzz/corpus

# The main suite last, Wine tests included, so that its summary closes the run.
ctest --test-dir build/linux --output-on-failure -j "$jobs"
