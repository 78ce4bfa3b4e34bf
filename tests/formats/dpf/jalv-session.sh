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
work=$(mktemp -d)
# A server name of this run's own, so that a JACK server already running is left alone.
export JACK_DEFAULT_SERVER=corvalen-test-$$ JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
trap 'kill $jackd_pid 2>/dev/null; wait $jackd_pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do
  jack_lsp >/dev/null 2>&1 && break
  kill -0 $jackd_pid 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 $jackd_pid 2>/dev/null; then
  echo "jackd -d dummy cannot start here: skipped"; cat "$work/jackd.log"; exit 77
fi

# jalv reads one command a line; the pauses let its audio thread run between them.
{
  sleep 1; echo "controls"
  sleep 0.5; echo "presets"
  sleep 0.5; echo "set size 120"
  sleep 0.5; echo "preset $uri#preset003"
  sleep 0.5; echo "controls"
  sleep 0.5
} | LV2_PATH=$lv2path timeout 30 jalv -c time=2.5 -c dry=-30 "$uri" >"$work/jalv.out" 2>&1
status=$?
cat "$work/jalv.out"
fail() { echo "FAIL: $*"; exit 1; }
[ $status -eq 0 ] || fail "jalv exited with $status"
grep -q "^Sample rate:  48000 Hz" "$work/jalv.out" || fail "jalv did not run the plug-in at 48000 Hz"
grep -q "time = 2.500000" "$work/jalv.out" || fail "the control given with -c is not in force"
grep -q "dry = -30.000000" "$work/jalv.out" || fail "the control given with -c is not in force"
grep -q "size = 120.000000" "$work/jalv.out" || fail "set size 120 did not take"
[ "$(grep -c "^.*$uri#preset[0-9][0-9][0-9] (" "$work/jalv.out")" -ge 16 ] || fail "fewer than 16 presets"
grep -q "$uri#preset003 (Tight Ambience)" "$work/jalv.out" || fail "the presets are not listed by name"
# After the preset, its values are in force: Tight Ambience is 2.73 m.
tail -n 10 "$work/jalv.out" | grep -q "size = 2.730000" || fail "the preset did not bring its 2.73 m"
! grep -qi "assertion failure\|error" "$work/jalv.out" || fail "jalv or the plug-in reported an error"
echo "jalv ran the plug-in under jackd -d dummy"
