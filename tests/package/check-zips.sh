#!/usr/bin/env bash
# check-zips.sh DIST WORK
# The Windows zips tools/package.sh leaves in DIST, unpacked and run under
# Wine: every module in them gives the report and the audio of the Linux
# modules of build/linux for the same probe session (vst2-probe for the
# VST 2 DLLs, format-probe for the VST3 bundles and the CLAP module), with
# the probes of build/win32 and build/win64. Exit 77 (skipped) without Wine
# or the trees.
set -euo pipefail
dist=$1 work=$(realpath -m "$2") # Wine takes only an absolute prefix
command -v wine >/dev/null || { echo "wine is missing: skipped"; exit 77; }
for tree in build/linux build/win32 build/win64; do
  [ -d "$tree/hosts" ] || { echo "$tree is not built: skipped"; exit 77; }
done
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

build/linux/hosts/vst2/vst2-probe build/linux/formats/vst2/CorvalenVST.so "$work/vst2.txt" "$work/vst2.bin" >/dev/null
for format in vst3 clap; do
  module=build/linux/bin/Corvalen.$format
  [ "$format" = vst3 ] && module=$module/Contents/x86_64-linux/Corvalen.so
  build/linux/hosts/format-probe "$format" "$module" "$work/$format.txt" "$work/$format.bin" >/dev/null
done

for arch in win64 win32; do
  zip=$(echo "$dist"/Corvalen-*-"$arch".zip)
  [ -f "$zip" ] || fail "no $arch zip in $dist"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/$arch"
  top=$(echo "$work/$arch"/Corvalen-*)
  bits=${arch#win}
  [ "$bits" = 64 ] && vst3=x86_64-win || vst3=x86-win
  export WINEPREFIX=$work/prefix-$arch WINEARCH=$arch
  probe() {
    local name=$1 reference=$2
    shift 2
    timeout 300 wine "$@" "$work/$name.txt" "$work/$name.bin" >/dev/null 2>&1 || fail "$name: the probe failed"
    diff -u "$work/$reference.txt" "$work/$name.txt" || fail "$name reports otherwise than the Linux module"
    cmp "$work/$reference.bin" "$work/$name.bin" || fail "$name sounds otherwise than the Linux module"
    echo "$name: the Linux module's report and audio"
  }
  probe "$arch-vst2" vst2 "build/$arch/hosts/vst2/vst2-probe.exe" "$top/VST2/CorvalenVST.dll"
  probe "$arch-vst3" vst3 "build/$arch/hosts/format-probe.exe" vst3 "$top/VST3/Corvalen.vst3/Contents/$vst3/Corvalen.vst3"
  if [ "$bits" = 64 ]; then
    probe "$arch-clap" clap "build/$arch/hosts/format-probe.exe" clap "$top/CLAP/Corvalen.clap"
  else
    [ ! -e "$top/CLAP" ] || fail "a CLAP folder in the 32-bit zip"
  fi
done
