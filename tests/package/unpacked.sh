#!/usr/bin/env bash
# Package.Unpacked: from a scratch root unpacked from the packages, the
# AppStream data claims only what each package holds, the icons are of
# every size, the manual pages, completion, MIME type and desktop entry are
# sound, and the programs run.
set -euo pipefail
source "$(dirname "$0")/package_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
root=$work/root
for p in "${packages[@]}"; do dpkg-deb -x "$(deb "$p")" "$root"; done

# AppStream, pedantic: each package's data validates and claims only the
# programs that package holds. AppStream before 1.0 knows no developer
# block; that note alone is let through.
for p in "${packages[@]}"; do
  package_files "$(deb "$p")" >"$work/$p.files"
  meta=./usr/share/metainfo/org.kxvaze.${p//-/_}.metainfo.xml
  appstreamcli validate --pedantic --no-net "$root/$meta" >"$work/as.txt" 2>&1 \
    || { cat "$work/as.txt"; echo "$p: metainfo does not validate"; fail=1; }
  if grep -E '^[EWIP]:' "$work/as.txt" | grep -v '^I: .*unknown-tag developer$'; then
    echo "$p: appstreamcli validate --pedantic complains"; fail=1
  fi
  grep -q '<developer id=' "$root/$meta" || { echo "$p: metainfo names no developer"; fail=1; }
  for binary in $(sed -n 's|^ *<binary>\(.*\)</binary>.*|\1|p' "$root/$meta"); do
    grep -qx -- "./usr/bin/$binary" "$work/$p.files" || { echo "$p: metainfo provides $binary, which it does not hold"; fail=1; }
  done
  grep -qx "./usr/bin/$p" "$work/$p.files" && ! grep -q "<binary>$p</binary>" "$root/$meta" \
    && { echo "$p: metainfo does not provide $p"; fail=1; }
done
# The icons: each bitmap is as large as the folder it stands in says.
for s in $icon_sizes; do
  png=$root/usr/share/icons/hicolor/${s}x$s/apps/kxvaze.png
  size=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
  [ "$size" = "${s}x$s" ] || { echo "icon ${s}x$s is $size"; fail=1; }
done
desktop-file-validate "$root/usr/share/applications/kxvaze.desktop" || { echo "desktop entry does not validate"; fail=1; }
grep -qx 'Exec=kxvaze %f' "$root/usr/share/applications/kxvaze.desktop" || { echo "desktop entry: Exec"; fail=1; }
grep -q 'application/x-kxvaze-project' "$root/usr/share/applications/kxvaze.desktop" || { echo "desktop entry: MimeType"; fail=1; }
# The MIME types name the two kinds of file, in either case.
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/kxvaze.xml" "$work/mime/packages/"
update-mime-database "$work/mime" >/dev/null 2>&1 || { echo "update-mime-database refuses the MIME type"; fail=1; }
grep -q '^application/x-kxvaze-project:\*\.kxp$' "$work/mime/globs" || { echo "no glob for .kxp"; fail=1; }
grep -q '^application/x-kxvaze-sample:\*\.kxs$' "$work/mime/globs" || { echo "no glob for .kxs"; fail=1; }
for page in "$root"/usr/share/man/man1/*.1.gz; do
  zcat "$page" | grep -q '^\.SH NAME' || { echo "manual page $(basename "$page")"; fail=1; }
done
bash -n "$root/usr/share/bash-completion/completions/kxvaze-cli" || { echo "completion does not parse"; fail=1; }

"$root/usr/bin/kxvaze-cli" --help >/dev/null || { echo "unpacked kxvaze-cli --help failed"; fail=1; }
for p in kxvaze-cli kxvaze-sim; do
  [ "$("$root/usr/bin/$p" --version)" = "$p $version" ] || { echo "$p --version"; fail=1; }
done
HOME="$work/home" KXVAZE_PORTS="" "$root/usr/bin/kxvaze" --screenshot "$work/shot.png" 2>/dev/null \
  || { echo "unpacked kxvaze --screenshot failed"; fail=1; }
[ -s "$work/shot.png" ] || { echo "no screenshot from the unpacked kxvaze"; fail=1; }
exit $fail
