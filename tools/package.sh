#!/usr/bin/env bash
# Installs what is missing, builds the modules and the renderer as users
# get them, and leaves the packages in dist/: a Debian package for Linux on
# x86-64 and one for 64-bit ARM (corvalen_VERSION-1_amd64.deb, _arm64.deb,
# the second cross-built) and a zip of the modules for each of 64-bit and
# 32-bit Windows (Corvalen-VERSION-win64.zip, -win32.zip). Each is made by
# CPack from a build tree of its own, a preset of CMakePresets.json. lintian
# checks both Debian packages: any error or warning fails.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh build cli formats windows package arm64
jobs=$(nproc)
rm -rf dist
for preset in package-linux package-arm64 package-win64 package-win32; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  cpack --preset "$preset"
done
rm -rf dist/_CPack_Packages
lintian --fail-on error,warning dist/*.deb
ls -l dist
