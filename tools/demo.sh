#!/usr/bin/env bash
# The main job: installs what the renderer and the module need, builds them
# and renders the demo. The tests, benchmarks, other formats, Windows builds
# and peer modules are tools/test.sh's; this build tree leaves them out, so
# none of their packages is needed here, and it builds the same whether or
# not they are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh build cli
cmake --preset demo
cmake --build --preset demo -j "$(nproc)"
build/demo/cli/corvalen demo "${1:-corvalen-demo}"
