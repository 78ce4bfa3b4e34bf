#!/usr/bin/env bash
# jalv-gtk3-editor.sh LV2_PATH URI
# Opens the plug-in with its editor in jalv.gtk3, on an X server of its own
# (Xvfb) and a dummy JACK server: the editor's window must appear inside
# jalv's and draw something. Exit 77 (skipped) where a tool is missing.
set -uo pipefail
lv2path=$1 uri=$2
python=/usr/bin/python3
for tool in jackd jalv.gtk3 Xvfb xwininfo $python; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
export JACK_DEFAULT_SERVER=corvalen-editor-$$ JACK_NO_AUDIO_RESERVATION=1
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp +extension GLX >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jalv_pid=
cleanup() {
  [ -n "$jalv_pid" ] && kill $jalv_pid 2>/dev/null
  kill $jackd_pid $xvfb_pid 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do
  [ -s "$work/display" ] && jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
export DISPLAY=:$(head -n1 "$work/display")
jack_lsp >/dev/null 2>&1 || { echo "jackd -d dummy cannot start here: skipped"; exit 77; }

LV2_PATH=$lv2path jalv.gtk3 "$uri" >"$work/jalv.out" 2>&1 &
jalv_pid=$!
found=
for _ in $(seq 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"DISTRHO-Corvalen"'; then found=1; break; fi
  kill -0 $jalv_pid 2>/dev/null || break
  sleep 0.1
done
cat "$work/jalv.out"
[ -n "$found" ] || { echo "FAIL: no editor window inside jalv.gtk3"; xwininfo -root -tree; exit 1; }
sleep 1
geometry=$(xwininfo -root -tree | grep '"DISTRHO-Corvalen"' | head -n1 | grep -o '[0-9]*x[0-9]*+[-0-9]*+[-0-9]* *+[-0-9]*+[-0-9]*$')
echo "editor window: $geometry"
$python - "$DISPLAY" "$geometry" <<'PY' || exit 1
import re, sys
from PIL import ImageGrab
w, h, ax, ay = (int(v) for v in re.match(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", sys.argv[2]).groups())
shot = ImageGrab.grab(xdisplay=sys.argv[1]).crop((ax, ay, ax + w, ay + h))
colours = shot.getcolors(w * h)
if (w, h) != (780, 560) or colours is None or len(colours) < 20:
    print(f"FAIL: the editor in jalv.gtk3 is {w}x{h} with {len(colours or [])} colours")
    sys.exit(1)
print(f"the editor draws in jalv.gtk3: {w}x{h}, {len(colours)} colours")
PY
