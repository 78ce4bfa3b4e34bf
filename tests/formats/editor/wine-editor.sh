#!/usr/bin/env bash
# wine-editor.sh WINE EDITOR_PROBE.exe MODULE.clap SHOT.png
# Opens the Windows CLAP module's editor in editor-probe under Wine, on an X
# server of its own, in the editor's own (floating) window: Wine leaves an
# OpenGL child window of a host's window black on Xvfb. The screenshot of
# the editor's window must show the controls and the decay panel drawn.
set -uo pipefail
wine=$1 probe=$2 module=$3 shot=$4
python=/usr/bin/python3
for tool in Xvfb xwininfo $python; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp +extension GLX >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
probe_pid=
# A prefix of this test's own: a Wine server started by the other tests,
# with no display, would leave this one without windows.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '[ -n "$probe_pid" ] && kill $probe_pid 2>/dev/null; wineserver -k 2>/dev/null; kill $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
fail() { echo "FAIL: $*"; cat "$work/probe.log"; exit 1; }
"${wine}boot" -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "no Wine prefix"; }

"$wine" "$probe" "$module" 'Z:\tmp\nul.bin' --floating --hold 20 >"$work/probe.log" 2>&1 &
probe_pid=$!
for _ in $(seq 300); do
  grep -q '^state' "$work/probe.log" && break
  kill -0 $probe_pid 2>/dev/null || break
  sleep 0.1
done
grep -q '^editor open' "$work/probe.log" || fail "the editor did not open under Wine"
# The editor's first measurement, and a frame or two after it.
sleep 3
geometry=$(xwininfo -root -tree | grep '"Pugl"' | head -n1 | grep -o '[0-9]*x[0-9]*+[-0-9]*+[-0-9]* *+[-0-9]*+[-0-9]*$')
[ -n "$geometry" ] || { xwininfo -root -tree; fail "no editor window under Wine"; }
echo "editor window under Wine: $geometry"
$python - "$DISPLAY" "$geometry" "$shot" <<'PY' || exit 1
import re, sys
from PIL import ImageGrab
w, h, ax, ay = (int(v) for v in re.match(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", sys.argv[2]).groups())
shot = ImageGrab.grab(xdisplay=sys.argv[1]).crop((ax, ay, ax + w, ay + h))
shot.save(sys.argv[3])
def colours(box):
    part = shot.crop(box)
    return len(part.getcolors(part.size[0] * part.size[1]) or [])
# The layout at scale 1: the controls down the left, the decay on the right.
rows, decay = colours((16, 60, 356, 456)), colours((376, 60, 764, 464))
print(f"{w}x{h}: {rows} colours among the controls, {decay} in the decay panel; saved {sys.argv[3]}")
if (w, h) != (780, 560) or rows < 20 or decay < 20:
    print("FAIL: the editor under Wine is not drawn")
    sys.exit(1)
PY
echo "the Windows CLAP editor draws under Wine"
