# Sourced by the package tests: where the packages of the build folder ($1)
# are made and what they are called.
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Package.Make writes the packages to out, Package.SecondBuild the second
# tree's to out2; the other tests only read them.
out=$build/package-test/out
out2=$build/package-test/out2
packages=(kxvaze kxvaze-cli kxvaze-sim)
# The bitmaps drawn from the window's icon.
icon_sizes="16 24 32 48 64 128 256"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb() { echo "${2:-$out}/$1_${version}_$arch.deb"; }
ddeb() { echo "${2:-$out}/$1-dbgsym_${version}_$arch.ddeb"; }
field() { dpkg-deb -f "$1" "$2"; }
build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: //p'; }
# The packages date themselves: a caller's SOURCE_DATE_EPOCH would hide a
# build that does not.
unset SOURCE_DATE_EPOCH

# cpack from build folder $1 into the emptied folder $2, which then holds
# the six packages and nothing else of cpack's (its staging copy goes).
# With a third argument "apart", each package and its -dbgsym package come
# from a cpack of their own, the three side by side: the same bytes, in
# the time of the largest.
make_packages() {
  local from=$1 to=$2 how=${3:-together} p pids=() bad=0
  rm -rf "$to" && mkdir -p "$to"
  if [ "$how" = apart ]; then
    for p in "${packages[@]}"; do
      (cd "$from" && cpack -G DEB -D CPACK_COMPONENTS_ALL="$p" -B "$to/$p") >"$to.$p.log" 2>&1 & pids+=($!)
    done
    for p in "${packages[@]}"; do
      wait "${pids[0]}" || { cat "$to.$p.log"; echo "cpack failed for $p in $from"; bad=1; }
      pids=("${pids[@]:1}")
      mv "$to/$p"/*.deb "$to/$p"/*.ddeb "$to/" 2>/dev/null || true
      rm -rf "${to:?}/$p"
    done
  else
    (cd "$from" && cpack -G DEB -B "$to") >"$to.log" 2>&1 || { cat "$to.log"; echo "cpack failed in $from"; bad=1; }
    rm -rf "$to/_CPack_Packages"
  fi
  [ $bad -eq 0 ] || return 1
  for p in "${packages[@]}"; do
    [ -f "$(deb "$p" "$to")" ] || { echo "no package $p"; bad=1; }
    [ -f "$(ddeb "$p" "$to")" ] || { echo "no package $p-dbgsym"; bad=1; }
  done
  local made
  made=$(find "$to" -mindepth 1 | wc -l)
  [ "$made" -eq 6 ] || { ls "$to"; echo "cpack made $made files, not 6"; bad=1; }
  return $bad
}

# The files (not folders) a package holds, one per line as ./usr/..., sorted.
package_files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sort; }
