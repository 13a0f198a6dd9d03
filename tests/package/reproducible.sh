#!/usr/bin/env bash
# Package.Reproducible: the packages of the first build (with the compiler
# cache) and of Package.SecondBuild's tree (two folders deeper, without it)
# are the same bytes, every one of them. Where they differ, what tells a
# packager why: the build IDs, the debug links and the sums of each file.
set -euo pipefail
source "$(dirname "$0")/package_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
debug_link() { readelf -p .gnu_debuglink "$1" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p'; }
for p in "${packages[@]}"; do
  for f in "$(deb "$p")" "$(ddeb "$p")"; do
    g=$out2/$(basename "$f")
    [ -f "$g" ] || { echo "the second build made no $(basename "$f")"; fail=1; continue; }
    cmp -s "$f" "$g" && continue
    echo "$(basename "$f") differs between two builds"; fail=1
    rm -rf "$work/x1" "$work/x2" && mkdir -p "$work/x1" "$work/x2"
    dpkg-deb -x "$f" "$work/x1" 2>/dev/null; dpkg-deb -x "$g" "$work/x2" 2>/dev/null
    for prog in "$work"/x1/usr/bin/*; do
      [ -f "$prog" ] || continue
      other=$work/x2/usr/bin/$(basename "$prog")
      echo "  $(basename "$prog"): build ID $(build_id "$prog" 2>/dev/null) / $(build_id "$other" 2>/dev/null)," \
           "debug link $(debug_link "$prog") / $(debug_link "$other")"
    done
    diff <(dpkg-deb --ctrl-tarfile "$f" | tar -xO ./md5sums 2>/dev/null) \
         <(dpkg-deb --ctrl-tarfile "$g" | tar -xO ./md5sums 2>/dev/null) | sed 's/^/  /' || true
  done
done
exit $fail
