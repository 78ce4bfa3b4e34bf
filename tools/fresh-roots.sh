#!/usr/bin/env bash
# fresh-roots.sh BUILD_ROOT INSTALL_ROOT   (as root, with debootstrap)
#
# The packages as a user meets them, each step in a Debian 12 root of its
# own made with debootstrap (a folder that does not exist yet, or one left
# by an earlier debootstrap and nothing else): in BUILD_ROOT,
# tools/package.sh builds the packages from this tree's HEAD with nothing
# installed beforehand; in INSTALL_ROOT, `apt-get install ./corvalen_*.deb`
# installs the Debian package with whatever it depends on, lv2ls lists the
# LV2, each module is where its hosts look, corvalen runs, Ardour (installed
# there for the purpose) finds the LV2 on its own and renders through it
# headless, and `apt-get remove` takes every file of the package away.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_ROOT INSTALL_ROOT" >&2; exit 2; }
cd "$(dirname "$0")/.."
tools/install-deps.sh roots
build=$(realpath -m "$1") install=$(realpath -m "$2")
mirror=http://deb.debian.org/debian

bootstrap() {
  [ -x "$1/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$1" "$mirror" >"$1.debootstrap.log"
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  mountpoint -q "$1/proc" || mount -t proc proc "$1/proc"
}
inside() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "$*"
}

echo "=== $build: tools/package.sh in a fresh root"
mkdir -p "$(dirname "$build")"
bootstrap "$build"
rm -rf "$build/src" && mkdir -p "$build/src"
git archive HEAD | tar -x -C "$build/src"
inside "$build" 'bash /src/tools/package.sh'
# The package of this machine's own architecture: the tree builds others beside it.
deb=$(ls "$build"/src/dist/corvalen_*_"$(dpkg --print-architecture)".deb)

echo "=== $install: apt-get install ./$(basename "$deb") in another fresh root"
bootstrap "$install"
mkdir -p "$install/root/dist" && cp "$deb" "$install/root/dist/"
cp tests/ardour/session.lua "$install/root/session.lua"
inside "$install" '
  cd /root
  apt-get update -qq
  apt-get install -y -qq ./dist/'"$(basename "$deb")"' >install.log
  dpkg -L corvalen | sort >files.txt
  for module in /usr/lib/lv2/Corvalen.lv2/manifest.ttl /usr/lib/lv2/Corvalen.lv2/Corvalen_dsp.so \
      /usr/lib/vst3/Corvalen.vst3/Contents/x86_64-linux/Corvalen.so /usr/lib/clap/Corvalen.clap \
      /usr/lib/vst/CorvalenVST.so /usr/bin/corvalen; do
    [ -f "$module" ] && echo "in place: $module"
  done
  corvalen --version
  apt-get install -y -qq --no-install-recommends lilv-utils >/dev/null
  lv2ls | grep -x urn:varnhold:corvalen
  # Ardour, headless on its Dummy backend, with no plug-in path of ours:
  # a session whose track plays a reverb tail through the LV2 at Time 2 s.
  apt-get install -y -qq --no-install-recommends ardour >/dev/null
  rm -rf ardour && mkdir -p ardour/home
  corvalen ir ardour/in.wav --rate 48000 --tail 2s --time 0.5s >/dev/null
  cat >ardour/case.lua <<LUA
return {
  action = "play", dir = "/root/ardour/session", name = "corvalen", rate = 48000,
  input = "/root/ardour/in.wav", frames = 96000, render_frames = 144000,
  plugin = { type = "LV2", id = "urn:varnhold:corvalen", uid = "" },
  report = "/root/ardour/report.txt",
  steps = { { "parameter", 1, 2.0 } },
}
LUA
  HOME=/root/ardour/home timeout 300 ardour7-lua session.lua ardour/case.lua >ardour/out.txt 2>&1 || true
  ! grep "^error" ardour/report.txt
  grep "^render" ardour/report.txt
  corvalen analyze "ardour/session/interchange/session/audiofiles/played%L.wav" | head -8
  apt-get remove -y -qq corvalen >/dev/null
  left=0
  while read -r file; do
    [ -d "$file" ] && continue
    if [ -e "$file" ]; then echo "left behind: $file"; left=1; fi
  done <files.txt
  for folder in /usr/lib/lv2/Corvalen.lv2 /usr/lib/vst3/Corvalen.vst3 /usr/share/doc/corvalen; do
    if [ -e "$folder" ]; then echo "left behind: $folder"; left=1; fi
  done
  [ "$left" -eq 0 ]
  echo "apt-get remove left none of the package'"'"'s files"
'
