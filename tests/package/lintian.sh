#!/usr/bin/env bash
# Package.Lintian: lintian --pedantic finds nothing but what an override
# names, and each override says why (a comment line right above it).
set -euo pipefail
source "$(dirname "$0")/package_common.sh"
fail=0
if command -v lintian >/dev/null; then
  report=$(cd "$out" && lintian --allow-root --pedantic --display-info \
             "$(deb kxvaze)" "$(deb kxvaze-cli)" "$(deb kxvaze-sim)" 2>&1) || true
  if grep -E '^[EWIPX]:' <<<"$report"; then echo "lintian complains"; fail=1; fi
else
  echo "lintian is not installed"; fail=1
fi
for overrides in "$source_dir"/packaging/lintian/*; do
  [ -s "$overrides" ] || continue
  awk 'NF && !/^#/ && prev !~ /^#/ {print FILENAME ": no reason above: " $0; bad = 1} {prev = $0} END {exit bad}' \
    "$overrides" || fail=1
done
exit $fail
