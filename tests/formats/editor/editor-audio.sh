#!/usr/bin/env bash
# editor-audio.sh EDITOR_PROBE MODULE
# The same session on the CLAP or VST3 module with its editor open (in a
# window of our probe, on an X server of its own, measuring the decay) and
# with no display at all: the audio must be the same bytes. Exit 77
# (skipped) without Xvfb.
set -uo pipefail
probe=$1 module=$2
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
. "$(dirname "$0")/../../common/wait.sh"
work=$(mktemp -d)
xvfb_pid= probe_pid=
trap '[ -n "$probe_pid" ] && kill $probe_pid 2>/dev/null; [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb "$work" 1024x768x24 || { echo "Xvfb cannot start here: skipped"; cat "$work/xvfb.log"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
env -u DISPLAY "$probe" "$module" "$work/closed.bin" || fail "the session without a display failed"
# With the editor, held open until it has reported a measurement: the hold
# is only the longest it would wait.
mkfifo "$work/commands"
CORVALEN_EDITOR_REPORT=1 "$probe" "$module" "$work/open.bin" --editor --hold 300 <"$work/commands" >"$work/open.log" 2>&1 &
probe_pid=$!
exec 4>"$work/commands"
# A probe that died shows in its status and log, not as this script's SIGPIPE.
trap '' PIPE
measured() { grep -q '^decay T30' "$work/open.log" || ! kill -0 $probe_pid 2>/dev/null; }
await $DEADLINE measured
echo quit >&4 2>/dev/null
exec 4>&-
wait $probe_pid
status=$?
probe_pid=
cat "$work/open.log"
[ $status -eq 0 ] || fail "the session with the editor failed"
grep -q '^editor open' "$work/open.log" || fail "the editor did not open"
grep -q '^decay T30' "$work/open.log" || fail "the editor measured no decay within $DEADLINE s"
cmp "$work/closed.bin" "$work/open.bin" || fail "the audio differs with the editor open"
echo "the same $(stat -c %s "$work/open.bin") bytes of audio with the editor open and with no display"
