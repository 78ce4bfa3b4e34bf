#!/usr/bin/env bash
# Installs the missing Debian packages of the named lists in tools/deps/
# (`install-deps.sh build cli` reads build.txt and cli.txt), or of every list
# when none is named. A package with an architecture suffix (":i386" for
# Wine, ":arm64" for the aarch64 cross build) brings in that architecture
# first.
set -euo pipefail
cd "$(dirname "$0")/deps"

lists=()
for name in "$@"; do
  if [ ! -f "$name.txt" ]; then
    echo "no dependency list tools/deps/$name.txt (there are: $(ls ./*.txt | sed 's|./||; s|\.txt$||' | paste -sd ' '))" >&2
    exit 2
  fi
  lists+=("$name.txt")
done
[ ${#lists[@]} -gt 0 ] || lists=(./*.txt)

wanted=$(sed -e 's/#.*//' "${lists[@]}" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for pkg in $wanted; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}" >&2
  echo "run this as root (or with sudo) to install them" >&2
  exit 1
fi
for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*://p' | sort -u); do
  dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
done
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
