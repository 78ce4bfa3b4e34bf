#!/usr/bin/env bash
# editor-latency.sh BUILD_DIR [CHANGES] [SCALE] [RATE]
# From a change to the frame that shows its decay: the LV2 editor in our UI
# host on an X server of its own (Xvfb, Mesa's software renderer), at
# program 0's settings, Size and Time moved by turns a step on each time. The
# host times each change from the moment it passes it to the editor to the
# end of the idle call after which the decay plot's pixels differ (its 10 ms
# loop included, as a host's idle timer would be), and how long that idle
# call took (taking the answer and drawing the frame). A benchmark, run by
# hand: prints every change and the median and the largest of each figure,
# with the worker's own time from its request to its answer, and the rest:
# from the answer to the frame.
set -euo pipefail
build=$1 changes=${2:-20} scale=${3:-1} rate=${4:-44100}
. "$(dirname "$0")/xvfb.sh"
coproc HOST { CORVALEN_EDITOR_REPORT=1 "$build/hosts/lv2ui/corvalen-lv2ui-host" "$build/bin/Corvalen.lv2" \
    --scale "$scale" --rate "$rate" 2>"$work/report"; }
started=$HOST_PID
await() { # the host's next line that starts with $1
    local line
    while read -r line <&"${HOST[0]}"; do [[ $line == "$1"* ]] && { echo "$line"; return; }; done
    echo "editor-latency: the host ended" >&2; exit 1
}
await ready >/dev/null
# The first measurement shown before the first change.
until grep -q '^decay' "$work/report"; do sleep 0.05; done
# and its frame drawn: a few of the host's idle calls.
echo sync >&"${HOST[1]}"
await synced >/dev/null
sleep 0.5
changes_made=()
for i in $(seq "$changes"); do
    # Never a value met before, which the worker would remember.
    if ((i % 2)); then change="size $((75 + (i + 1) / 2))"; else change="time $(awk -v i="$i" 'BEGIN { print 3.7 + 0.05 * i / 2 }')"; fi
    echo "probe $change" >&"${HOST[1]}"
    shown=$(await shown)
    echo "$change: $shown"
    changes_made+=("$shown")
done
median() { sort -n | awk '{ v[NR] = $1 } END { printf "median %.1f ms, largest %.1f ms", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[NR] }'; }
echo "$changes changes at $rate Hz, scale $scale"
echo "  change to frame: $(printf '%s\n' "${changes_made[@]}" | awk '{ print $3 }' | median)"
echo "  the idle call that drew it: $(printf '%s\n' "${changes_made[@]}" | awk '{ print $4 }' | median)"
worker=$(grep '^decay' "$work/report" | tail -n "$changes" | sed -E 's/.* in ([0-9.]+) s;.*/\1/' | awk '{ print 1000 * $1 }')
echo "  the worker, request to answer: $(echo "$worker" | median)"
# What the editor's idle path adds to the worker's time: the wait for the
# idle call that takes the answer, and the drawing.
echo "  from the answer to the frame: $(paste <(printf '%s\n' "${changes_made[@]}" | awk '{ print $3 }') <(echo "$worker") | \
    awk '{ print $1 - $2 }' | median)"
echo quit >&"${HOST[1]}"
