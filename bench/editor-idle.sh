#!/usr/bin/env bash
# editor-idle.sh BUILD_DIR [SECONDS] [SCALE]
# The editor's CPU while open and idle: the LV2 editor in our UI host on an
# X server of its own (Xvfb, Mesa's software renderer), nothing moving. The
# host's own loop (a poll every 10 ms and the editor's idle call) is in the
# figure too. A benchmark, run by hand: prints the process's CPU time over
# the span as a share of one core.
set -euo pipefail
build=$1 span=${2:-10} scale=${3:-1}
. "$(dirname "$0")/xvfb.sh"
mkfifo "$work/in"
"$build/hosts/lv2ui/corvalen-lv2ui-host" "$build/bin/Corvalen.lv2" --scale "$scale" <"$work/in" >/dev/null 2>&1 &
host=$!
started=$host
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
