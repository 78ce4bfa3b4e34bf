#!/usr/bin/env bash
# lv2-validate.sh BUNDLE
# lv2_validate (lv2-dev, with sord_validate from sordi) over the bundle's
# turtle files against the LV2 specifications installed here: any error
# fails, DPF's program extensions included (the bundle types them).
set -uo pipefail
bundle=$1
for tool in lv2_validate sord_validate; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
report=$(lv2_validate "$bundle"/*.ttl 2>&1)
echo "$report" | grep -v '^Skipping file'
if echo "$report" | grep -q '^error:' || ! echo "$report" | grep -q '^Found 0 errors'; then
  echo "FAIL: lv2_validate reports errors in the bundle"
  exit 1
fi
echo "lv2_validate: 0 errors"
