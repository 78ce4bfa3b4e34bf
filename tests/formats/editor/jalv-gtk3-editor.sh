#!/usr/bin/env bash
# jalv-gtk3-editor.sh LV2_PATH URI
# Opens the plug-in with its editor in jalv.gtk3, on an X server of its own
# (Xvfb) and a dummy JACK server: the editor's window must appear inside
# jalv's and draw something. Exit 77 (skipped) where a tool is missing.
set -uo pipefail
lv2path=$1 uri=$2
here=$(dirname "$(readlink -f "$0")")
python=/usr/bin/python3
for tool in jackd jalv.gtk3 Xvfb xwininfo $python; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
. "$here/../../common/wait.sh"
work=$(mktemp -d)
xvfb_pid= jackd_pid= jalv_pid=
cleanup() {
  [ -n "$jalv_pid" ] && kill $jalv_pid 2>/dev/null
  [ -n "$jackd_pid" ] && kill $jackd_pid 2>/dev/null
  [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work" 1600x1000x24 || { echo "Xvfb cannot start here: skipped"; cat "$work/xvfb.log"; exit 77; }
start_jackd "$work" 256 || { echo "jackd -d dummy cannot start here: skipped"; exit 77; }

LV2_PATH=$lv2path jalv.gtk3 "$uri" >"$work/jalv.out" 2>&1 &
jalv_pid=$!
editor_window() { xwininfo -root -tree 2>/dev/null | grep -q '"DISTRHO-Corvalen"' || ! kill -0 $jalv_pid 2>/dev/null; }
await $DEADLINE editor_window
cat "$work/jalv.out"
xwininfo -root -tree | grep -q '"DISTRHO-Corvalen"' || { echo "FAIL: no editor window inside jalv.gtk3"; xwininfo -root -tree; exit 1; }
geometry=$(xwininfo -root -tree | grep '"DISTRHO-Corvalen"' | head -n1 | grep -o '[0-9]*x[0-9]*+[-0-9]*+[-0-9]* *+[-0-9]*+[-0-9]*$')
echo "editor window: $geometry"
$python - "$DISPLAY" "$geometry" "$here" "$DEADLINE" <<'PY' || exit 1
import re, sys
sys.path.insert(0, sys.argv[3])
from editor_session import blank, frame
w, h, ax, ay = (int(v) for v in re.match(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", sys.argv[2]).groups())
if (w, h) != (780, 640):
    print(f"FAIL: the editor in jalv.gtk3 is {w}x{h}")
    sys.exit(1)
# The first frame the editor finished, however long jalv takes to show it.
try:
    shot = frame(sys.argv[1], (ax, ay, ax + w, ay + h), blank, float(sys.argv[4]))
except AssertionError as wait:
    print(f"FAIL: the editor in jalv.gtk3: {wait}")
    sys.exit(1)
print(f"the editor draws in jalv.gtk3: {w}x{h}, {len(shot.getcolors(w * h))} colours")
PY
