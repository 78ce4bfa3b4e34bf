#!/usr/bin/env bash
# check-deb.sh BUILD_DIR WORK VST2_PROBE FORMAT_PROBE
# Makes the Debian package of BUILD_DIR with CPack, reads its file list and
# dependencies with dpkg-deb, unpacks it and runs what it installs: corvalen,
# the LV2 bundle through lilv (lv2ls), and the VST 2, CLAP and VST3 modules
# through our probes, whose reports and audio must equal those of the
# modules in the build tree. lintian finds nothing to report (no error, no
# warning), and the manual page has a section for every command corvalen
# lists. Exit 77 (skipped) without dpkg-dev or lintian.
set -euo pipefail
build=$1 work=$2 vst2_probe=$3 format_probe=$4
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh package): skipped"; exit 77; }
done
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(echo "$work"/out/*.deb)
[ -f "$deb" ] || fail "no .deb made"

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' >"$work/files"
# As Debian's archive checks a package; its report is shown either way.
lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

for file in /usr/bin/corvalen /usr/share/man/man1/corvalen.1.gz /usr/share/doc/corvalen/copyright \
  /usr/share/doc/corvalen/changelog.Debian.gz \
  /usr/lib/lv2/Corvalen.lv2/manifest.ttl /usr/lib/lv2/Corvalen.lv2/Corvalen_dsp.so /usr/lib/lv2/Corvalen.lv2/Corvalen_dsp.ttl \
  /usr/lib/vst3/Corvalen.vst3/Contents/x86_64-linux/Corvalen.so /usr/lib/clap/Corvalen.clap /usr/lib/vst/CorvalenVST.so; do
  grep -qx "$file" "$work/files" || fail "$file is not in the package: $(cat "$work/files")"
done
! grep -v '^/usr' "$work/files" | grep . || fail "files outside /usr"
# Nothing of the tests or the benchmarks ships.
! grep -Ei 'test|bench|probe|fuzz' "$work/files" || fail "a test program in the package"

# Computed, not written down: each library the modules and corvalen link.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' >"$work/depends"
for package in libc6 libstdc++6 libgcc-s1 libsndfile1 libcairo2; do
  grep -qxF "$package" "$work/depends" || fail "$package is not among the dependencies"
done
[ "$(dpkg-deb -f "$deb" Package)" = corvalen ] || fail "the package is not named corvalen"

root=$work/root
dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
[ "$("$root/usr/bin/corvalen" --version)" = "corvalen ${version%-*}" ] || fail "corvalen --version says $("$root/usr/bin/corvalen" --version), the package $version"

# Every command the program lists has its section in the manual page.
commands=$("$root/usr/bin/corvalen" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ -n "$commands" ] || fail "corvalen --help lists no commands"
for command in $commands; do
  zcat "$root/usr/share/man/man1/corvalen.1.gz" | grep -qx "\.SS $command" || fail "the manual page has no section for $command"
done

if command -v lv2ls >/dev/null; then
  LV2_PATH=$root/usr/lib/lv2 lv2ls | grep -qx urn:varnhold:corvalen || fail "lv2ls does not list the installed bundle"
fi

# The installed modules are the built ones: the same session gives the same
# report and the same audio.
probe() { "$@" >/dev/null || fail "the probe failed: $*"; }
probe "$vst2_probe" "$root/usr/lib/vst/CorvalenVST.so" "$work/vst2-installed.txt" "$work/vst2-installed.bin"
probe "$vst2_probe" "$build/formats/vst2/CorvalenVST.so" "$work/vst2-built.txt" "$work/vst2-built.bin"
probe "$format_probe" clap "$root/usr/lib/clap/Corvalen.clap" "$work/clap-installed.txt" "$work/clap-installed.bin"
probe "$format_probe" clap "$build/bin/Corvalen.clap" "$work/clap-built.txt" "$work/clap-built.bin"
probe "$format_probe" vst3 "$root/usr/lib/vst3/Corvalen.vst3/Contents/x86_64-linux/Corvalen.so" "$work/vst3-installed.txt" "$work/vst3-installed.bin"
probe "$format_probe" vst3 "$build/bin/Corvalen.vst3/Contents/x86_64-linux/Corvalen.so" "$work/vst3-built.txt" "$work/vst3-built.bin"
for format in vst2 clap vst3; do
  diff -u "$work/$format-built.txt" "$work/$format-installed.txt" || fail "the installed $format module reports otherwise"
  cmp "$work/$format-built.bin" "$work/$format-installed.bin" || fail "the installed $format module sounds otherwise"
done
rm -rf "$work"
echo "the package holds every module where its hosts look, each giving the built module's bits"
