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
ctest --test-dir build/linux --output-on-failure -j "$jobs"
