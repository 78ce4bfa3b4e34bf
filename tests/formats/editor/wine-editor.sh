#!/usr/bin/env bash
# wine-editor.sh WINE EDITOR_PROBE.exe MODULE.clap SHOT.png
# Opens the Windows CLAP module's editor in editor-probe under Wine, on an X
# server of its own, in the editor's own (floating) window: Wine leaves an
# OpenGL child window of a host's window black on Xvfb. The screenshot of
# the editor's window must show the controls and the decay panel drawn.
set -uo pipefail
wine=$1 probe=$2 module=$3 shot=$4
here=$(dirname "$(readlink -f "$0")")
python=/usr/bin/python3
for tool in Xvfb xwininfo $python; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
. "$here/../../common/wait.sh"
work=$(mktemp -d)
xvfb_pid= probe_pid=
# A prefix of this test's own: a Wine server started by the other tests,
# with no display, would leave this one without windows.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '[ -n "$probe_pid" ] && kill $probe_pid 2>/dev/null; wineserver -k 2>/dev/null; [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb "$work" 1600x1000x24 || { echo "Xvfb cannot start here: skipped"; cat "$work/xvfb.log"; exit 77; }
fail() { echo "FAIL: $*"; cat "$work/probe.log"; exit 1; }
"${wine}boot" -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "no Wine prefix"; }

# The hold is only the longest the probe would stay: the test ends it.
CORVALEN_EDITOR_REPORT=1 "$wine" "$probe" "$module" 'Z:\tmp\nul.bin' --floating --hold 600 >"$work/probe.log" 2>&1 &
probe_pid=$!
# Wine's start is slow on a busy machine: twice the usual deadline.
logged() { grep -q "$1" "$work/probe.log" || ! kill -0 $probe_pid 2>/dev/null; }
await $((2 * DEADLINE)) logged '^state'
grep -q '^editor open' "$work/probe.log" || fail "the editor did not open under Wine"
# The editor's first measurement; the screenshot below waits for its frame.
await $DEADLINE logged '^decay T30'
grep -q '^decay T30' "$work/probe.log" || fail "the editor under Wine measured no decay within $DEADLINE s"
editor_window() { xwininfo -root -tree | grep -q '"Pugl"'; }
await $DEADLINE editor_window || { xwininfo -root -tree; fail "no editor window under Wine"; }
geometry=$(xwininfo -root -tree | grep '"Pugl"' | head -n1 | grep -o '[0-9]*x[0-9]*+[-0-9]*+[-0-9]* *+[-0-9]*+[-0-9]*$')
echo "editor window under Wine: $geometry"
$python - "$DISPLAY" "$geometry" "$shot" "$here" "$DEADLINE" <<'PY' || fail "the editor under Wine is not drawn"
import re, sys
sys.path.insert(0, sys.argv[4])
from editor_session import curves, frame
w, h, ax, ay = (int(v) for v in re.match(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", sys.argv[2]).groups())
if (w, h) != (780, 640):
    print(f"the editor's window is {w}x{h}")
    sys.exit(1)
def colours(shot, box):
    part = shot.crop(box)
    return len(part.getcolors(part.size[0] * part.size[1]) or [])
# The layout at scale 1: the controls down the left, the decay on the right,
# its curves in the plot.
def missing(shot):
    rows, decay, drawn = colours(shot, (16, 60, 356, 456)), colours(shot, (376, 60, 764, 464)), curves(shot.crop((416, 96, 756, 316)))
    if rows >= 20 and decay >= 20 and drawn >= 100:
        return None
    return f"{rows} colours among the controls, {decay} in the decay panel, {drawn} pixels of its curves"
try:
    shot = frame(sys.argv[1], (ax, ay, ax + w, ay + h), missing, float(sys.argv[5]))
except AssertionError as wait:
    print(wait)
    sys.exit(1)
shot.save(sys.argv[3])
print(f"{w}x{h}: {missing(shot) or 'controls and decay drawn'}; saved {sys.argv[3]}")
PY
echo "the Windows CLAP editor draws under Wine"
