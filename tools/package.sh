#!/usr/bin/env bash
# Installs what is missing, builds the modules and the renderer as users
# get them, and leaves the packages in dist/: a Debian package for Linux
# (corvalen_VERSION-1_ARCH.deb) and a zip of the modules for each of 64-bit
# and 32-bit Windows (Corvalen-VERSION-win64.zip, -win32.zip). Each is made
# by CPack from a build tree of its own, a preset of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh build cli formats windows package
jobs=$(nproc)
rm -rf dist
for preset in package-linux package-win64 package-win32; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  cpack --preset "$preset"
done
rm -rf dist/_CPack_Packages
ls -l dist
