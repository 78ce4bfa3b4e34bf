#!/usr/bin/env bash
# editor-audio.sh EDITOR_PROBE MODULE
# The same session on the CLAP or VST3 module with its editor open (in a
# window of our probe, on an X server of its own, measuring the decay) and
# with no display at all: the audio must be the same bytes. Exit 77
# (skipped) without Xvfb.
set -uo pipefail
probe=$1 module=$2
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
work=$(mktemp -d)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp +extension GLX >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(head -n1 "$work/display")
fail() { echo "FAIL: $*"; exit 1; }
env -u DISPLAY "$probe" "$module" "$work/closed.bin" || fail "the session without a display failed"
DISPLAY=$display CORVALEN_EDITOR_REPORT=1 "$probe" "$module" "$work/open.bin" --editor --hold 1 >"$work/open.log" 2>&1 ||
  { cat "$work/open.log"; fail "the session with the editor failed"; }
cat "$work/open.log"
grep -q '^editor open' "$work/open.log" || fail "the editor did not open"
grep -q '^decay T30' "$work/open.log" || fail "the editor measured no decay while the session ran"
cmp "$work/closed.bin" "$work/open.bin" || fail "the audio differs with the editor open"
echo "the same $(stat -c %s "$work/open.bin") bytes of audio with the editor open and with no display"
