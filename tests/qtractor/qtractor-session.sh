#!/usr/bin/env bash
# qtractor-session.sh CLAP_MODULE
# Opens a Qtractor session with the CLAP module inserted on an audio track,
# under an X server (Xvfb) and a JACK server (the dummy driver) of this run's
# own, makes Qtractor save the session (SIGUSR1), quits it (SIGTERM) and reads
# back what Qtractor saved of the plug-in: the name its descriptor gives, the
# parameters' names and values as the instance reports them, and the state
# the instance saved. Exit 77 (skipped) where Qtractor, Xvfb, jackd or
# python3 is missing or cannot start.
#
# Where Qtractor cannot start its MIDI engine (no ALSA sequencer, as in a
# VM without sound), it never activates the plug-in, so nothing here runs
# audio through it. It does not hand a saved state or saved values to the
# instance either then, so a state round trip cannot be checked that way.
set -uo pipefail
module=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
for tool in qtractor Xvfb jackd jack_lsp python3; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
. "$here/../common/wait.sh"
work=$(mktemp -d)
pids=()
gone() { ! kill -0 $1 2>/dev/null; }
# Qtractor first, then jackd, then Xvfb; whatever does not go within 5 s of
# SIGTERM is killed.
cleanup() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill $pid 2>/dev/null
    await 5 gone $pid
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Nothing of the user's: a home, a runtime folder and Qtractor settings of
# this run's own, English texts (window titles are looked for).
export HOME=$work/home XDG_RUNTIME_DIR=$work/run LC_ALL=C LANG=C QT_QPA_PLATFORM=xcb
mkdir -p "$HOME/.config/rncbc.org" && mkdir -m 700 "$XDG_RUNTIME_DIR"
# Qtractor writes its messages to a log (the messages window is all one sees
# otherwise) and keeps standard output for itself. No auto-save and no
# backups: the one save is the one asked for. The CLAP path is the module's
# folder only, CLAP_PATH as well.
cat >"$HOME/.config/rncbc.org/Qtractor.conf" <<EOF
[AutoSave]
Enabled=false

[Default]
SessionBackup=false
AutoSessionDir=false

[Options]
Display\\StdoutCapture=false
Logging\\MessagesLog=true
Logging\\MessagesLogPath=$work/messages.log

[Plugins]
ClapPaths=$(dirname "$module")
OpenEditor=false
EOF
export CLAP_PATH=$(dirname "$module")

start_xvfb "$work" 1024x768x24
pids+=($xvfb_pid)
[ -n "${DISPLAY:-}" ] && [ -s "$work/display" ] || { echo "Xvfb cannot start here: skipped"; cat "$work/xvfb.log"; exit 77; }
python3 "$here/x11-window.py" titles >/dev/null || { echo "the X display cannot be reached through libX11: skipped"; exit 77; }

start_jackd "$work" 512
status=$?
pids+=($jackd_pid)
if [ $status -ne 0 ]; then
  echo "jackd -d dummy cannot start here: skipped"; cat "$work/jackd.log"; exit 77
fi

# session FILE: a 48 kHz session, one stereo audio track with the module on
# it, found by file name and index as Qtractor saves it, and by the CLAP id;
# Qtractor saves the name the plug-in's descriptor gives instead.
session() {
  cat >"$1" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="corvalen">
 <properties>
  <directory>$(dirname "$1")</directory>
  <sample-rate>48000</sample-rate>
 </properties>
 <tracks>
  <track name="Reverb" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <plugins>
    <plugin type="CLAP">
     <filename>$module</filename>
     <index>0</index>
     <label>com.varnhold.corvalen</label>
     <activated>1</activated>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
EOF
}

# run FILE: opens the session in Qtractor, has it saved over FILE and quits.
# Without an ALSA sequencer (no /dev/snd/seq) Qtractor cannot start its MIDI
# engine: it says so in a message box and then opens the session without
# running it. The box is answered; the session is still read and saved.
run() {
  local file=$1 name=$(basename "$1" .qtr) title="" answered=0 status
  cp "$file" "$file.given"
  : >"$work/messages.log"
  qtractor "$file" >"$work/$name.out" 2>&1 &
  local pid=$!
  pids+=($pid)
  # Until the session's window shows (or Qtractor ends), each message box
  # that comes first answered; once answered, it must be gone before the
  # next look, so that one box is never answered twice.
  opened() {
    gone $pid && return 0
    local titles
    titles=$(python3 "$here/x11-window.py" titles)
    if grep -q "^Error" <<<"$titles" && [ $answered -lt 3 ]; then
      answered=$((answered + 1))
      echo "$name: Qtractor shows a message box (Error), answered with Return:"
      tail -n 1 "$work/messages.log" | sed 's/^/  /'
      python3 "$here/x11-window.py" return
      await $DEADLINE box_gone
    fi
    title=$(grep -F "$file" <<<"$titles" | head -n 1)
    [ -n "$title" ]
  }
  box_gone() { gone $pid || ! python3 "$here/x11-window.py" titles | grep -q "^Error"; }
  await $DEADLINE opened
  if [ -z "$title" ]; then
    cat "$work/$name.out" "$work/messages.log"
    echo "windows:"; python3 "$here/x11-window.py" titles
    fail "$name: Qtractor did not open $file within $DEADLINE s"
  fi
  kill -USR1 $pid
  saved() { ! cmp -s "$file" "$file.given" && grep -q "</session>" "$file"; }
  await $DEADLINE saved
  cmp -s "$file" "$file.given" && { cat "$work/messages.log"; fail "$name: Qtractor did not save the session on SIGUSR1"; }
  kill -TERM $pid
  if ! await $DEADLINE gone $pid; then
    python3 "$here/x11-window.py" titles
    fail "$name: Qtractor did not quit within $DEADLINE s of SIGTERM"
  fi
  wait $pid
  status=$?
  echo "$name: Qtractor's messages:"
  sed 's/^/  /' "$work/messages.log"
  cat "$work/$name.out"
  # Once its MIDI engine has failed to start, Qtractor 0.9.31 crashes on quit
  # in most runs, in its own widgets' destructors, a session without any
  # plug-in alike; by then the session, and the plug-in with it, is closed.
  # Only that crash is let pass, and only where the engine failed.
  if [ $status -eq 139 ] && [ $answered -gt 0 ] && grep -q "Session closed\.$" "$work/messages.log"; then
    echo "$name: Qtractor crashed (SIGSEGV) on quit after \"Session closed.\", as it does without an ALSA sequencer"
  else
    [ $status -eq 0 ] || fail "$name: Qtractor exited with $status"
  fi
}

# report FILE: what the saved session holds of the plug-in, one fact a line;
# "state" lines are the values DPF put in the plug-in's state.
report() {
  python3 - "$1" <<'EOF'
import base64, re, sys, xml.etree.ElementTree as ET, zlib
plugins = ET.parse(sys.argv[1]).getroot().findall("tracks/track/plugins/plugin")
print("plugins", len(plugins))
for plugin in plugins:
    print("type", plugin.get("type"))
    for tag in ("filename", "index", "label", "activated"):
        print(tag, plugin.findtext(tag))
    for param in sorted(plugin.findall("params/param"), key=lambda p: int(p.get("index"))):
        print("param", param.get("index"), param.get("name"), param.text)
    state = plugin.find("configs/config[@key='state']")
    if state is None:
        print("no state")
        continue
    # Qtractor keeps the state as qCompress does: the size in four bytes, then zlib.
    blob = base64.b64decode("".join(state.text.split()))
    data = zlib.decompress(blob[4:])
    if int.from_bytes(blob[:4], "big") != len(data):
        print("state size", int.from_bytes(blob[:4], "big"), "for", len(data), "bytes")
    fields = data.rstrip(b"\0").split(b"\0")
    if b"__dpf_parameters_begin__" not in fields:
        print("state without parameters:", data[:200])
        continue
    begin, end = fields.index(b"__dpf_parameters_begin__"), fields.index(b"__dpf_parameters_end__")
    values = fields[begin + 1:end]
    for key, value in zip(values[0::2], values[1::2]):
        print("state", key.decode(), "%.4g" % float(value))
    blobs = [fields[i + 1] for i in range(len(fields) - 1) if fields[i] == b"state"]
    print("state bank", base64.b64decode(blobs[0])[:4].decode() if blobs else "missing")
EOF
}

# A fresh instance: program 0's values and the bypass off, as the instance
# reports them, in the parameters Qtractor lists and in the state DPF wrote
# for it, with the program bank (its "CRVL" blob).
session "$work/fresh.qtr"
run "$work/fresh.qtr"
report "$work/fresh.qtr" >"$work/fresh.txt" || fail "cannot read the session Qtractor saved"
cat >"$work/fresh.expected" <<EOF
plugins 1
type CLAP
filename $module
index 0
label Corvalen
activated 1
param 0 Size 75
param 1 Time 3.699
param 2 Damp 30
param 3 Input BW 70
param 4 Dry -9
param 5 Wet -18
param 6 Early -36
param 7 Tail 0
param 8 Small rooms 0
param 9 Bypass 0
param 10 Pre-delay 0
param 11 Width 100
param 12 Low cut 20
param 13 High cut 20000
param 14 Balanced input 0
param 15 Dense 0
param 16 Modulation 0
param 17 Bass decay 1
state size 75
state time 3.699
state damp 30
state input_bw 70
state dry -9
state wet -18
state early -36
state tail 0
state small_rooms 0
state dpf_bypass 0
state predelay 0
state width 100
state low_cut 20
state high_cut 2e+04
state balanced_input 0
state dense 0
state modulation 0
state bass_decay 1
state bank CRVL
EOF
diff -u "$work/fresh.expected" "$work/fresh.txt" || fail "the saved session does not hold the fresh instance"

echo "Qtractor found and instantiated the CLAP module and saved its parameters and state"
