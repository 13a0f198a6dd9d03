#!/usr/bin/env bash
# cpack makes the three packages (kxvaze, kxvaze-cli, kxvaze-sim) and their
# -dbgsym packages. Checked: their metadata and run-time dependencies (the
# command-line program and the simulator need neither Qt nor a sound
# library), which files each holds, the symbols in the -dbgsym packages,
# lintian --pedantic with nothing but overrides that give their reason, a
# second build tree of the same commit (deeper, without the compiler cache)
# giving byte-identical packages, AppStream data that claims only what each
# package holds, the icons at every size, the
# manual pages, completion, metainfo, MIME type and desktop entry, the
# programs run from a scratch root unpacked from them, and (as root) an
# install, a run of the window and a purge that leave nothing under /usr or
# /etc.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The packages date themselves: a caller's SOURCE_DATE_EPOCH would hide a
# build that does not.
unset SOURCE_DATE_EPOCH
# A second build tree of the same commit (only what the packages hold)
# must give the same bytes; it is made beside the first packages, which
# take as long. It stands two folders deeper than the first and is built
# without the compiler cache, so that neither the build folder's place nor
# the cache's relative paths reach the programs. It is kept for the next
# run, which then builds only what changed. The options that change what is
# compiled are the first build's.
b2=${build%/}-repro/deeper/build
mapfile -t same_flags < <(sed -n 's/^\(KX_WERROR\|KX_SANITIZE\|KX_DEB_BUILDFLAGS\|KX_BUILD_QT\):BOOL=\(.*\)$/-D\1=\2/p' "$build/CMakeCache.txt")
(cmake -S "$source_dir" -B "$b2" -G Ninja -DCMAKE_BUILD_TYPE="$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")" \
   "${same_flags[@]}" -DCMAKE_CXX_COMPILER_LAUNCHER= -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF \
   && cmake --build "$b2" -j "${KX_PACKAGE_TEST_JOBS:-4}" --target kxvaze kxvaze-cli kxvaze-sim kx_compressed_docs kx_icons \
   && cd "$b2" && cpack -G DEB -B "$work/out2") >"$work/b2.txt" 2>&1 &
repro=$!
trap 'kill "$repro" 2>/dev/null || true; wait; rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.txt" 2>&1) || { cat "$work/cpack.txt"; exit 1; }

fail=0
packages=(kxvaze kxvaze-cli kxvaze-sim)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb() { echo "$work/out/$1_${version}_$arch.deb"; }
ddeb() { echo "$work/out/$1-dbgsym_${version}_$arch.ddeb"; }
for p in "${packages[@]}"; do
  [ -f "$(deb "$p")" ] || { echo "no package $p"; fail=1; }
  [ -f "$(ddeb "$p")" ] || { echo "no package $p-dbgsym"; fail=1; }
done
made=$(cd "$work/out" && ls ./*.deb ./*.ddeb | wc -l)
[ "$made" -eq 6 ] || { ls "$work/out"; echo "cpack made $made packages, not 6"; fail=1; }
[ $fail -eq 0 ] || exit 1

# What needs the packages installed runs beside the checks below; nothing
# else here writes under /usr or /etc.
(
  fail=0
  # Every dependency resolves on this system (nothing is changed).
  if [ "$(id -u)" -eq 0 ]; then
    apt-get install --simulate -qq "$(deb kxvaze)" "$(deb kxvaze-cli)" "$(deb kxvaze-sim)" >"$work/apt.txt" 2>&1 \
      || { cat "$work/apt.txt"; echo "apt refuses the packages"; fail=1; }
  fi

  # Installed for real, run as root, purged: nothing of it stays under /usr or
  # /etc. Caches that the system's triggers rebuild are not the packages'.
  # Skipped where one of them is installed already (it is not ours to remove).
  installed_already=0
  for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 && installed_already=1; done
  if [ "$(id -u)" -eq 0 ] && [ $installed_already -eq 0 ]; then
    snapshot() {
      find /usr /etc -xdev \( -name mimeinfo.cache -o -name icon-theme.cache -o -path /usr/share/mime -o -path /etc/ld.so.cache \
           -o -path /usr/share/man/index.db -o -path '/var/*' \) -prune -o -print 2>/dev/null | sort
    }
    snapshot >"$work/before.txt"
    apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -qq "$@" >"$work/apt-run.txt" 2>&1; }
    if apt_get install -y --no-install-recommends "$(deb kxvaze)" "$(deb kxvaze-cli)" "$(deb kxvaze-sim)"; then
      (cd / && HOME="$work/roothome" XDG_CONFIG_HOME= KXVAZE_PORTS="" kxvaze --screenshot "$work/installed.png" 2>/dev/null) \
        || { echo "installed kxvaze failed as root"; fail=1; }
      ls /usr/bin | grep -qi 'kx+vaze\|kxvaze-probe' && { echo "the window wrote into /usr/bin"; fail=1; }
      apt_get purge -y "${packages[@]}" || { cat "$work/apt-run.txt"; echo "purge failed"; fail=1; }
      snapshot >"$work/after.txt"
      diff "$work/before.txt" "$work/after.txt" >"$work/left.txt" \
        || { cat "$work/left.txt"; echo "install, run and purge changed /usr or /etc"; fail=1; }
    else
      cat "$work/apt-run.txt"; echo "the packages do not install"; fail=1
    fi
  fi
  exit $fail
) &
installing=$!

field() { dpkg-deb -f "$1" "$2"; }
for p in "${packages[@]}"; do
  f=$(deb "$p")
  [ "$(field "$f" Package)" = "$p" ] || { echo "$p: Package: $(field "$f" Package)"; fail=1; }
  [ "$(field "$f" Architecture)" = "$arch" ] || { echo "$p: Architecture: $(field "$f" Architecture)"; fail=1; }
  [ "$(field "$f" Description | wc -l)" -gt 3 ] || { echo "$p: no extended description"; fail=1; }
done
# Each package's own libraries; Qt and the sound server only for the window.
declare -A needs=(
  [kxvaze]="libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libpulse0 libsndfile1 libsamplerate0 libudev1 libstdc++6 libc6"
  [kxvaze-cli]="libsndfile1 libsamplerate0 libudev1 libstdc++6 libc6"
  [kxvaze-sim]="libstdc++6 libc6"
)
for p in "${packages[@]}"; do
  deps=$(field "$(deb "$p")" Depends)
  names=$(tr ',|' '\n\n' <<<"$deps" | sed 's/(.*//; s/[[:space:]]//g')
  # Since Debian 13 a library built for a 64-bit time_t may carry "t64".
  for d in ${needs[$p]}; do
    grep -qxF -e "$d" -e "${d}t64" <<<"$names" || { echo "$p: Depends lacks $d: $deps"; fail=1; }
  done
  if [ "$p" != kxvaze ] && grep -Eio 'libqt6[a-z0-9-]*|qt6-[a-z0-9-]*|libpulse[a-z0-9-]*|libasound[a-z0-9-]*' <<<"$deps"; then
    echo "$p depends on Qt or a sound library: $deps"; fail=1
  fi
done
[ "$(field "$(deb kxvaze)" Recommends)" = qt6-wayland ] || { echo "kxvaze: Recommends: $(field "$(deb kxvaze)" Recommends)"; fail=1; }

# Which files each package holds; every one of them is in one package only.
icon_sizes="16 24 32 48 64 128 256"
declare -A holds=(
  [kxvaze]="./usr/bin/kxvaze ./usr/share/applications/kxvaze.desktop ./usr/share/icons/hicolor/scalable/apps/kxvaze.svg
            $(for s in $icon_sizes; do echo "./usr/share/icons/hicolor/${s}x$s/apps/kxvaze.png"; done)
            ./usr/share/man/man1/kxvaze.1.gz ./usr/share/metainfo/org.kxvaze.kxvaze.metainfo.xml
            ./usr/share/mime/packages/kxvaze.xml ./usr/share/doc/kxvaze/copyright ./usr/share/doc/kxvaze/changelog.gz
            ./usr/lib/udev/rules.d/60-kxvaze.rules"
  [kxvaze-cli]="./usr/bin/kxvaze-cli ./usr/share/man/man1/kxvaze-cli.1.gz ./usr/share/bash-completion/completions/kxvaze-cli
                ./usr/share/metainfo/org.kxvaze.kxvaze_cli.metainfo.xml
                ./usr/share/doc/kxvaze-cli/copyright ./usr/share/doc/kxvaze-cli/changelog.gz"
  [kxvaze-sim]="./usr/bin/kxvaze-sim ./usr/share/man/man1/kxvaze-sim.1.gz
                ./usr/share/metainfo/org.kxvaze.kxvaze_sim.metainfo.xml
                ./usr/share/doc/kxvaze-sim/copyright ./usr/share/doc/kxvaze-sim/changelog.gz"
)
[ -f "$source_dir/packaging/_kxvaze-cli" ] && holds[kxvaze-cli]+=" ./usr/share/zsh/vendor-completions/_kxvaze-cli"
for p in "${packages[@]}"; do
  dpkg-deb -c "$(deb "$p")" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/$p.files"
  for f in ${holds[$p]}; do
    grep -qx -- "$f" "$work/$p.files" || { echo "$p lacks $f"; fail=1; }
  done
done
sort "$work"/kxvaze*.files | uniq -d >"$work/twice.txt"
[ ! -s "$work/twice.txt" ] || { cat "$work/twice.txt"; echo "files in more than one package"; fail=1; }
# Nothing is lost between the install and the packages.
DESTDIR="$work/installed" cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/installed" && find . ! -type d | sort) >"$work/installed.files"
sort "$work"/kxvaze*.files | diff "$work/installed.files" - >"$work/lost.txt" \
  || { cat "$work/lost.txt"; echo "the packages and the install differ"; fail=1; }

# The symbols: each -dbgsym package holds its program's debug file, found by
# the build ID of the stripped program, with the debug information in it.
build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: //p'; }
for p in "${packages[@]}"; do
  rm -rf "$work/dbg" "$work/prog" && mkdir -p "$work/dbg" "$work/prog"
  dpkg-deb -x "$(deb "$p")" "$work/prog"
  dpkg-deb -x "$(ddeb "$p")" "$work/dbg"
  prog=$work/prog/usr/bin/$p
  readelf -S "$prog" | grep -q '\.symtab\|\.debug_info' && { echo "$p is not stripped"; fail=1; }
  id=$(build_id "$prog")
  debug=$work/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  if [ -z "$id" ] || [ ! -f "$debug" ]; then
    echo "$p-dbgsym holds no debug file for build ID '$id'"; fail=1
  else
    readelf -S "$debug" | grep -q '\.debug_info' || { echo "$p-dbgsym: no debug information"; fail=1; }
  fi
  [ "$(field "$(ddeb "$p")" Package)" = "$p-dbgsym" ] || { echo "$p-dbgsym: Package"; fail=1; }
  grep -q "$p (= $version)" <<<"$(field "$(ddeb "$p")" Depends)" || { echo "$p-dbgsym: Depends"; fail=1; }
  # The programs without a window load no Qt and no sound library.
  if [ "$p" != kxvaze ]; then
    ldd "$prog" >"$work/ldd.txt" || { echo "$p: ldd failed"; fail=1; }
    if grep -Ei 'libQt6|libpulse|libasound' "$work/ldd.txt"; then echo "$p loads Qt or a sound library"; fail=1; fi
  fi
done

# lintian, pedantic: nothing but what an override names, and each override
# says why (a comment line right above it).
if command -v lintian >/dev/null; then
  (cd "$work/out" && lintian --allow-root --pedantic --display-info \
     kxvaze_"${version}_$arch".deb kxvaze-cli_"${version}_$arch".deb kxvaze-sim_"${version}_$arch".deb) \
     >"$work/lintian.txt" 2>&1 || true
  if grep -E '^[EWIPX]:' "$work/lintian.txt"; then echo "lintian complains"; fail=1; fi
else
  echo "lintian is not installed"; fail=1
fi
for overrides in "$source_dir"/packaging/lintian/*; do
  [ -s "$overrides" ] || continue
  awk 'NF && !/^#/ && prev !~ /^#/ {print FILENAME ": no reason above: " $0; bad = 1} {prev = $0} END {exit bad}' \
    "$overrides" || fail=1
done

wait "$repro" || { tail -n 30 "$work/b2.txt"; echo "the second build failed"; fail=1; }
# What tells a packager why: the build IDs, the debug links and the sums.
debug_link() { readelf -p .gnu_debuglink "$1" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p'; }
for f in "$work"/out/*.deb "$work"/out/*.ddeb; do
  g=$work/out2/$(basename "$f")
  cmp -s "$f" "$g" && continue
  echo "$(basename "$f") differs between two builds"; fail=1
  rm -rf "$work/x1" "$work/x2" && mkdir -p "$work/x1" "$work/x2"
  dpkg-deb -x "$f" "$work/x1" 2>/dev/null; dpkg-deb -x "$g" "$work/x2" 2>/dev/null
  for prog in "$work"/x1/usr/bin/*; do
    other=$work/x2/usr/bin/$(basename "$prog")
    echo "  $(basename "$prog"): build ID $(build_id "$prog" 2>/dev/null) / $(build_id "$other" 2>/dev/null)," \
         "debug link $(debug_link "$prog") / $(debug_link "$other")"
  done
  diff <(dpkg-deb --ctrl-tarfile "$f" | tar -xO ./md5sums 2>/dev/null) \
       <(dpkg-deb --ctrl-tarfile "$g" | tar -xO ./md5sums 2>/dev/null) | sed 's/^/  /'
done

root=$work/root
for p in "${packages[@]}"; do dpkg-deb -x "$(deb "$p")" "$root"; done
# AppStream, pedantic: each package's data validates and claims only the
# programs that package holds. AppStream before 1.0 knows no developer
# block; that note alone is let through.
for p in "${packages[@]}"; do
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

wait "$installing" || fail=1
exit $fail
