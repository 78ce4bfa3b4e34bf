#!/usr/bin/env bash
# cli-search.sh CORVALEN [CORVALEN_BEFORE] [REPEATS]
# What the search commands take of the machine: `corvalen fit --t30 2` on
# four cores (taskset -c 0-3) and `corvalen info --presets` on all of them,
# each run REPEATS times (default 5), the two binaries by turns when a second
# is given, so that a busy spell slows both. Prints each run's wall and
# kernel seconds, peak memory, and the threads each command started (strace,
# where installed); then the median wall time of each.
set -euo pipefail
new=$1 old=${2:-} repeats=${3:-5}
run() { # label binary args...
  local label=$1 bin=$2; shift 2
  local t threads=""
  t=$( { /usr/bin/time -f "%e %S %M" "$bin" "$@" >/dev/null; } 2>&1 | tail -n1)
  if command -v strace >/dev/null; then
    strace -f -qq -e trace=clone,clone3 -o "$log.strace" "$bin" "$@" >/dev/null 2>&1
    threads=$(grep -c 'clone' "$log.strace" || true)
  fi
  read -r wall sys rss <<<"$t"
  printf '%-10s %6.2f s wall %5.2f s kernel %7.1f MiB peak %s\n' "$label" "$wall" "$sys" "$(echo "$rss/1024" | bc -l)" \
    "${threads:+$threads threads}"
  echo "$label $wall" >> "$log"
}
log=$(mktemp)
trap 'rm -f "$log" "$log.strace"' EXIT
for _ in $(seq "$repeats"); do
  for which in new ${old:+old}; do
    bin=$new; [ "$which" = old ] && bin=$old
    run "fit-$which" taskset -c 0-3 "$bin" fit --t30 2
    run "info-$which" "$bin" info --presets
  done
done
for label in $(cut -d' ' -f1 "$log" | sort -u); do
  grep "^$label " "$log" | cut -d' ' -f2 | sort -n |
    awk -v l="$label" '{ a[NR] = $1 } END { printf "%-10s median %.2f s of %d\n", l, a[int((NR + 1) / 2)], NR }'
done
