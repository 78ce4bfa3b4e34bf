#!/usr/bin/env bash
# wine-prefix.sh create|remove DIR ARCH
# One throw-away Wine prefix per test run and architecture. Wine is chatty on
# its first start; none of that belongs in the test output.
set -euo pipefail
action=$1 dir=$2 arch=$3
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEPREFIX=$dir WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
create)
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  wineboot -i >"$dir.log" 2>&1 || { cat "$dir.log" >&2; exit 1; }
  ;;
remove)
  # Only the server of this prefix, which this run started.
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$dir" "$dir.log"
  ;;
esac
