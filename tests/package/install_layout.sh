#!/usr/bin/env bash
# cmake --install into a scratch prefix: the three programs, the desktop
# entry and the icon are where a desktop looks for them, and the installed
# programs start.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" >/dev/null

fail=0
for f in bin/kxvaze bin/kxvaze-cli bin/kxvaze-sim \
         share/applications/kxvaze.desktop \
         share/icons/hicolor/scalable/apps/kxvaze.svg \
         share/man/man1/kxvaze.1.gz share/man/man1/kxvaze-cli.1.gz share/man/man1/kxvaze-sim.1.gz \
         share/bash-completion/completions/kxvaze-cli share/metainfo/org.kxvaze.kxvaze.metainfo.xml share/icons/hicolor/48x48/apps/kxvaze.png \
         share/mime/packages/kxvaze.xml share/doc/kxvaze/copyright lib/udev/rules.d/60-kxvaze.rules; do
  if [ ! -e "$root/usr/$f" ]; then echo "missing: $f"; fail=1; fi
done
for p in kxvaze kxvaze-cli kxvaze-sim; do
  [ -x "$root/usr/bin/$p" ] || { echo "not executable: $p"; fail=1; }
done
grep -qx 'Exec=kxvaze %f' "$root/usr/share/applications/kxvaze.desktop" || { echo "desktop entry: Exec"; fail=1; }
grep -qx 'Icon=kxvaze' "$root/usr/share/applications/kxvaze.desktop" || { echo "desktop entry: Icon"; fail=1; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/kxvaze.desktop" || fail=1
fi

"$root/usr/bin/kxvaze-cli" --help >"$root/help.txt" || { echo "kxvaze-cli --help failed"; fail=1; }
grep -q 'identify' "$root/help.txt" || { echo "kxvaze-cli --help does not list its commands"; fail=1; }
HOME="$root/home" KXVAZE_PORTS="" "$root/usr/bin/kxvaze" --screenshot "$root/shot.png" 2>/dev/null \
  || { echo "kxvaze --screenshot failed"; fail=1; }
[ -s "$root/shot.png" ] && [ "$(head -c 8 "$root/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] \
  || { echo "no PNG from the installed kxvaze"; fail=1; }
exit $fail
