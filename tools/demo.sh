#!/usr/bin/env bash
# The main job: installs what is missing, builds everything and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/linux -j "$(nproc)"
build/linux/cli/corvalen demo "${1:-corvalen-demo}"
