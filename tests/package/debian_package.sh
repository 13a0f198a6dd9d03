#!/usr/bin/env bash
# cpack makes the .deb; its metadata names the package and its run-time
# dependencies, apt accepts it, and the programs run from a scratch root
# unpacked from it.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/kxvaze_*.deb)

fail=0
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kxvaze ] || { echo "Package: $(field Package)"; fail=1; }
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || { echo "Architecture: $(field Architecture)"; fail=1; }
deps=$(field Depends)
for d in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libsndfile1 libsamplerate0 libudev1 libstdc++6 libc6; do
  grep -q "$d" <<<"$deps" || { echo "Depends lacks $d: $deps"; fail=1; }
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/kxvaze ./usr/bin/kxvaze-cli ./usr/bin/kxvaze-sim \
         ./usr/share/applications/kxvaze.desktop ./usr/share/icons/hicolor/scalable/apps/kxvaze.svg; do
  grep -q " $f\$" <<<"$contents" || { echo "package lacks $f"; fail=1; }
done

# Every dependency resolves on this system (nothing is changed).
if [ "$(id -u)" -eq 0 ]; then
  apt-get install --simulate -qq "$deb" >"$work/apt.txt" 2>&1 || { cat "$work/apt.txt"; echo "apt refuses the package"; fail=1; }
fi

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/kxvaze-cli" --help >/dev/null || { echo "unpacked kxvaze-cli --help failed"; fail=1; }
HOME="$work/home" KXVAZE_PORTS="" "$work/root/usr/bin/kxvaze" --screenshot "$work/shot.png" 2>/dev/null \
  || { echo "unpacked kxvaze --screenshot failed"; fail=1; }
[ -s "$work/shot.png" ] || { echo "no screenshot from the unpacked kxvaze"; fail=1; }
exit $fail
