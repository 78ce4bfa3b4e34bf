#!/usr/bin/env bash
# jalv-session.sh LV2_PATH URI
# Runs the plug-in in jalv under a JACK server of its own (the dummy driver,
# no sound card), sets a control, lists and loads a preset, and checks what
# jalv reports back. Exit 77 (skipped) where jackd or jalv cannot start.
set -uo pipefail
lv2path=$1 uri=$2
for tool in jackd jalv; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
. "$(dirname "$0")/../../common/wait.sh"
work=$(mktemp -d)
jackd_pid= jalv_pid=
trap '[ -n "$jalv_pid" ] && kill $jalv_pid 2>/dev/null; [ -n "$jackd_pid" ] && kill $jackd_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
if ! start_jackd "$work" 256; then
  echo "jackd -d dummy cannot start here: skipped"; cat "$work/jackd.log"; exit 77
fi

# jalv reads one command a line. The commands wait until jalv runs the
# plug-in, and each waits for what the one before
# it printed (line-buffered, as jalv buffers a file whole), so that a loaded
# machine only makes the session slower.
mkfifo "$work/commands"
LV2_PATH=$lv2path timeout $((4 * DEADLINE)) stdbuf -oL jalv -c time=2.5 -c dry=-30 "$uri" <"$work/commands" >"$work/jalv.out" 2>&1 &
jalv_pid=$!
exec 4>"$work/commands"
# A jalv that died shows in its status and output, not as this script's SIGPIPE.
trap '' PIPE
lines() { grep -c -- "$1" "$work/jalv.out"; }
# printed PATTERN COUNT: jalv has printed COUNT lines matching PATTERN, or ended.
printed() { [ "$(lines "$1")" -ge "$2" ] || ! kill -0 $jalv_pid 2>/dev/null; }
# send COMMAND PATTERN: the command, then one more line matching PATTERN than before it.
send() { local before; before=$(lines "$2"); echo "$1" >&4; await $DEADLINE printed "$2" $((before + 1)); }
# Running, jalv prints every control once and then its prompt; a command
# sent before that can crash it.
await $DEADLINE printed "small_rooms = " 1
send "controls" "small_rooms = "
send "presets" "#preset003 ("
send "set size 120" "size = 120"
send "preset $uri#preset003" "size = 2.73"
send "controls" "small_rooms = "
exec 4>&-
wait $jalv_pid
status=$?
cat "$work/jalv.out"
fail() { echo "FAIL: $*"; exit 1; }
if grep -q "^Failed to connect to audio system" "$work/jalv.out"; then
  echo "jalv could not become a client of the dummy JACK server: skipped"; exit 77
fi
[ $status -eq 0 ] || fail "jalv exited with $status"
grep -q "^Sample rate:  48000 Hz" "$work/jalv.out" || fail "jalv did not run the plug-in at 48000 Hz"
grep -q "time = 2.500000" "$work/jalv.out" || fail "the control given with -c is not in force"
grep -q "dry = -30.000000" "$work/jalv.out" || fail "the control given with -c is not in force"
grep -q "size = 120.000000" "$work/jalv.out" || fail "set size 120 did not take"
[ "$(grep -c "^.*$uri#preset[0-9][0-9][0-9] (" "$work/jalv.out")" -ge 16 ] || fail "fewer than 16 presets"
grep -q "$uri#preset003 (Room: Tight Ambience)" "$work/jalv.out" || fail "the presets are not listed by name"
# After the preset, its values are in force: Tight Ambience is 2.73 m.
grep "size = " "$work/jalv.out" | tail -n 1 | grep -q "size = 2.730000" || fail "the preset did not bring its 2.73 m"
! grep -qi "assertion failure\|error" "$work/jalv.out" || fail "jalv or the plug-in reported an error"
echo "jalv ran the plug-in under jackd -d dummy"
