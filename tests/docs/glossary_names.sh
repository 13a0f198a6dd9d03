#!/usr/bin/env bash
# Every name the glossary lists must exist in the program's sources, and
# every file it points to must exist: a renamed control or a moved handler
# fails here until the glossary says so too.
set -u
src=${1:?source folder}
doc="$src/docs/GLOSSARY.md"
[ -f "$doc" ] || { echo "missing $doc"; exit 1; }
dirs=()
for d in app link model files serial platform cli audio convert sim; do
  [ -d "$src/$d" ] && dirs+=("$src/$d")
done
missing=0
checked=0
while IFS= read -r token; do
  token=${token%%(*}
  [ -n "$token" ] || continue
  checked=$((checked + 1))
  if [[ $token == */* || $token == *.* ]]; then
    [ -e "$src/$token" ] || { echo "no such file: $token"; missing=$((missing + 1)); }
  elif ! grep -rqw --include='*.cpp' --include='*.h' -- "$token" "${dirs[@]}"; then
    echo "not in the code: $token"
    missing=$((missing + 1))
  fi
done < <(grep '^|' "$doc" | grep -o '`[^`]*`' | tr -d '`' | sort -u)
echo "$checked names and files checked, $missing missing"
[ "$checked" -gt 100 ] || { echo "too few names found: is the table format broken?"; exit 1; }
[ "$missing" -eq 0 ]
