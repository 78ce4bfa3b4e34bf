#!/usr/bin/env bash
# editor-idle.sh BUILD_DIR [SECONDS] [SCALE]
# The editor's CPU while open and idle: the LV2 editor in our UI host on an
# X server of its own (Xvfb, Mesa's software renderer), nothing moving. The
# host's own loop (a poll every 10 ms and the editor's idle call) is in the
# figure too. A benchmark, run by hand: prints the process's CPU time over
# the span as a share of one core.
set -euo pipefail
build=$1 span=${2:-10} scale=${3:-1}
work=$(mktemp -d)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1800x1100x24 -nolisten tcp +extension GLX >/dev/null 2>&1 &
xvfb=$!
trap 'kill $host $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
mkfifo "$work/in"
"$build/hosts/lv2ui/corvalen-lv2ui-host" "$build/bin/Corvalen.lv2" --scale "$scale" <"$work/in" >/dev/null 2>&1 &
host=$!
exec 4>"$work/in"
# The first decay measurement and the first frames go by before the span.
sleep 3
ticks() { awk '{print $14 + $15}' /proc/$host/stat; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$span"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$span" -v k="$scale" \
  'BEGIN { printf "editor idle at %sx: %.2f %% of one core (%.2f s CPU in %s s)\n", k, 100 * t / hz / s, t / hz, s }'
