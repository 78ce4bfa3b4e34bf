#!/usr/bin/env bash
# Prints the README's table of the factory presets from what
# `corvalen info --presets` measures:
#
#   tools/presets-table.sh [path/to/corvalen]    (default build/linux/cli/corvalen)
set -euo pipefail
tool=${1:-build/linux/cli/corvalen}
echo "| # | preset | T30 | EDT | C80 | bass ratio | what it is |"
echo "|---|---|---|---|---|---|---|"
# Lines: number, name (words), T30 s, EDT s, C80 dB, bass ratio, description.
"$tool" info --presets | awk '
  /^ *[0-9]+  / {
    n = $1
    for (i = 2; i <= NF; ++i) if ($(i + 1) == "s") break
    name = $2; for (j = 3; j < i; ++j) name = name " " $j
    t30 = $i; edt = $(i + 2); c80 = $(i + 4); bass = $(i + 6)
    what = ""; for (j = i + 7; j <= NF; ++j) what = what (what == "" ? "" : " ") $j
    printf "| %s | %s | %s s | %s s | %s dB | %s | %s |\n", n, name, t30, edt, c80, bass, what
  }'
