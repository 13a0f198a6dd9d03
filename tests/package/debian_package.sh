#!/usr/bin/env bash
# cpack makes the .deb; its metadata names the package and its run-time
# dependencies, lintian finds nothing to warn about, the manual pages,
# completion, metainfo, MIME type and desktop entry are there and valid, the
# programs run from a scratch root unpacked from it, and (as root) an
# install, a run of the window and a purge leave nothing under /usr or /etc.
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
for d in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libsndfile1 libsamplerate0 libstdc++6 libc6 libgcc-s1 libudev1; do
  grep -q "$d" <<<"$deps" || { echo "Depends lacks $d: $deps"; fail=1; }
done
[ "$(field Description | wc -l)" -gt 3 ] || { echo "no extended description"; fail=1; }
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/kxvaze ./usr/bin/kxvaze-cli ./usr/bin/kxvaze-sim \
         ./usr/share/applications/kxvaze.desktop ./usr/share/icons/hicolor/scalable/apps/kxvaze.svg \
         ./usr/share/man/man1/kxvaze.1.gz ./usr/share/man/man1/kxvaze-cli.1.gz ./usr/share/man/man1/kxvaze-sim.1.gz \
         ./usr/share/bash-completion/completions/kxvaze-cli ./usr/share/metainfo/org.kxvaze.KXVaze.metainfo.xml \
         ./usr/share/mime/packages/kxvaze.xml ./usr/share/doc/kxvaze/copyright ./usr/share/doc/kxvaze/changelog.gz; do
  grep -q " $f\$" <<<"$contents" || { echo "package lacks $f"; fail=1; }
done

# lintian: no error and no warning (information and pedantic notes are
# allowed).
if command -v lintian >/dev/null; then
  lintian --allow-root "$deb" >"$work/lintian.txt" 2>&1 || true
  if grep -E '^(E|W):' "$work/lintian.txt"; then echo "lintian complains"; fail=1; fi
else
  echo "lintian is not installed"; fail=1
fi

# Every dependency resolves on this system (nothing is changed).
if [ "$(id -u)" -eq 0 ]; then
  apt-get install --simulate -qq "$deb" >"$work/apt.txt" 2>&1 || { cat "$work/apt.txt"; echo "apt refuses the package"; fail=1; }
fi

dpkg-deb -x "$deb" "$work/root"
root=$work/root
for p in kxvaze kxvaze-cli kxvaze-sim; do
  readelf -S "$root/usr/bin/$p" | grep -q '\.symtab\|\.debug_info' && { echo "$p is not stripped"; fail=1; }
done
appstreamcli validate --no-net "$root/usr/share/metainfo/org.kxvaze.KXVaze.metainfo.xml" >"$work/as.txt" 2>&1 \
  || { cat "$work/as.txt"; echo "metainfo does not validate"; fail=1; }
desktop-file-validate "$root/usr/share/applications/kxvaze.desktop" || { echo "desktop entry does not validate"; fail=1; }
grep -qx 'Exec=kxvaze %f' "$root/usr/share/applications/kxvaze.desktop" || { echo "desktop entry: Exec"; fail=1; }
grep -q 'application/x-kxvaze-project' "$root/usr/share/applications/kxvaze.desktop" || { echo "desktop entry: MimeType"; fail=1; }
# The MIME types name the two kinds of file, in either case.
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/kxvaze.xml" "$work/mime/packages/"
update-mime-database "$work/mime" >/dev/null 2>&1 || { echo "update-mime-database refuses the MIME type"; fail=1; }
grep -q '^application/x-kxvaze-project:\*\.kxp$' "$work/mime/globs" || { echo "no glob for .kxp"; fail=1; }
grep -q '^application/x-kxvaze-sample:\*\.kxs$' "$work/mime/globs" || { echo "no glob for .kxs"; fail=1; }
for page in kxvaze kxvaze-cli kxvaze-sim; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q '^\.SH NAME' || { echo "manual page $page(1)"; fail=1; }
done
bash -n "$root/usr/share/bash-completion/completions/kxvaze-cli" || { echo "completion does not parse"; fail=1; }

"$root/usr/bin/kxvaze-cli" --help >/dev/null || { echo "unpacked kxvaze-cli --help failed"; fail=1; }
for p in kxvaze-cli kxvaze-sim; do
  [ "$("$root/usr/bin/$p" --version)" = "$p $(field Version)" ] || { echo "$p --version"; fail=1; }
done
HOME="$work/home" KXVAZE_PORTS="" "$root/usr/bin/kxvaze" --screenshot "$work/shot.png" 2>/dev/null \
  || { echo "unpacked kxvaze --screenshot failed"; fail=1; }
[ -s "$work/shot.png" ] || { echo "no screenshot from the unpacked kxvaze"; fail=1; }

# Installed for real, run as root, purged: nothing of it stays under /usr or
# /etc. Caches that the system's triggers rebuild are not the package's.
# Skipped where kxvaze is installed already (it is not ours to remove).
if [ "$(id -u)" -eq 0 ] && ! dpkg -s kxvaze >/dev/null 2>&1; then
  snapshot() {
    find /usr /etc -xdev \( -name mimeinfo.cache -o -name icon-theme.cache -o -path /usr/share/mime -o -path /etc/ld.so.cache \
         -o -path /usr/share/man/index.db -o -path '/var/*' \) -prune -o -print 2>/dev/null | sort
  }
  snapshot >"$work/before.txt"
  apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -qq "$@" >"$work/apt-run.txt" 2>&1; }
  if apt_get install -y --no-install-recommends "$deb"; then
    (cd / && HOME="$work/roothome" XDG_CONFIG_HOME= KXVAZE_PORTS="" kxvaze --screenshot "$work/installed.png" 2>/dev/null) \
      || { echo "installed kxvaze failed as root"; fail=1; }
    ls /usr/bin | grep -qi 'kx+vaze\|kxvaze-probe' && { echo "the window wrote into /usr/bin"; fail=1; }
    apt_get purge -y kxvaze || { cat "$work/apt-run.txt"; echo "purge failed"; fail=1; }
    snapshot >"$work/after.txt"
    diff "$work/before.txt" "$work/after.txt" >"$work/left.txt" \
      || { cat "$work/left.txt"; echo "install, run and purge changed /usr or /etc"; fail=1; }
  else
    cat "$work/apt-run.txt"; echo "the package does not install"; fail=1
  fi
fi
exit $fail
