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
# The other threads (the editor's measuring worker and its helpers, Mesa's):
# how many, and their CPU together.
others() { awk -v main="$host" '$1 != main { t += $14 + $15; n++ } END { print n + 0, t + 0 }' /proc/$host/task/*/stat; }
hz=$(getconf CLK_TCK)
before=$(ticks) othersBefore=$(others)
sleep "$span"
after=$(ticks) othersAfter=$(others)
awk -v t=$((after - before)) -v hz="$hz" -v s="$span" -v k="$scale" -v o0="$othersBefore" -v o1="$othersAfter" \
  'BEGIN { split(o0, a, " "); split(o1, b, " ")
           printf "editor idle at %sx: %.2f %% of one core (%.2f s CPU in %s s); the %d other threads %.2f s of it\n",
                  k, 100 * t / hz / s, t / hz, s, b[1], (b[2] - a[2]) / hz }'
