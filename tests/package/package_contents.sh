#!/usr/bin/env bash
# Package.Contents: the packages' metadata and run-time dependencies (the
# command-line program and the simulator need neither Qt nor a sound
# library), which files each holds, that they are the installed files, and
# the symbols in the -dbgsym packages.
set -euo pipefail
source "$(dirname "$0")/package_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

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
  package_files "$(deb "$p")" >"$work/$p.files"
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
exit $fail
