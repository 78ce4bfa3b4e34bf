#!/usr/bin/env bash
# lv2-validate.sh BUNDLE
# lv2_validate (lv2-dev, with sord_validate from sordi) over the bundle's
# turtle files against the LV2 specifications installed here. DPF's program
# extension is not among them, so its interface is reported as an unknown
# extension; that one is DPF's and allowed, any other error fails.
set -uo pipefail
bundle=$1
for tool in lv2_validate sord_validate; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
report=$(lv2_validate "$bundle"/*.ttl 2>&1)
echo "$report" | grep -v '^Skipping file'
# One error is a line "error: ..." and the indented lines under it.
ours=$(echo "$report" | awk '
  /^(error|warning):/ { if (block != "") print block; block = $0; next }
  /^$/ { next }
  /^       / && block != "" { block = block " " $0; next }
  { if (block != "") print block; block = "" }
  END { if (block != "") print block }' |
  grep '^error:' | grep -v -E 'kxstudio.sf.net/ns/lv2ext/programs#(UI)?Interface')
if [ -n "$ours" ]; then
  echo "FAIL: errors in the bundle's own description:"
  echo "$ours"
  exit 1
fi
echo "lv2_validate: no error of the bundle's own"
