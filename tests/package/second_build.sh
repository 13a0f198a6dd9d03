#!/usr/bin/env bash
# Package.SecondBuild: a second build tree of the same commit, two folders
# deeper than the first and without the compiler cache, packed for
# Package.Reproducible to compare: neither the build folder's place nor the
# cache's relative paths may reach the programs. Its packages come from one
# cpack per package side by side (the first tree's from the single cpack a
# packager runs), so the comparison holds those two ways alike. Only what
# the packages hold is built, with the options that change what is compiled
# taken from the first build, on every core but at a lower priority: beside
# the suite it takes the time the other tests leave, and the tests that run
# a simulated line or a guest at its real pace keep theirs. The tree is kept,
# so a later run builds only what changed.
#   second_build.sh BUILD            build (if need be) and pack
#   second_build.sh BUILD --prepare  only build, for a caller that starts
#                                    it early; the test then waits for it
set -euo pipefail
source "$(dirname "$0")/package_common.sh"
b2=${build%/}-repro/deeper/build
mkdir -p "$b2" "$build/package-test"
# One build in the tree at a time: a test run's waits for a --prepare's.
exec 9>"${build%/}-repro/lock"
flock 9
mapfile -t same_flags < <(sed -n 's/^\(KX_WERROR\|KX_SANITIZE\|KX_DEB_BUILDFLAGS\|KX_BUILD_QT\):BOOL=\(.*\)$/-D\1=\2/p' "$build/CMakeCache.txt")
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
log=$build/package-test/second-build.log
{ cmake -S "$source_dir" -B "$b2" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${same_flags[@]}" -DCMAKE_CXX_COMPILER_LAUNCHER= \
    -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF \
  && nice -n 10 cmake --build "$b2" -j "${KX_PACKAGE_TEST_JOBS:-$(nproc)}" \
       --target kxvaze kxvaze-cli kxvaze-sim kx_compressed_docs kx_icons; } >"$log" 2>&1 \
  || { tail -n 30 "$log"; echo "the second build failed"; exit 1; }
[ "${2:-}" = --prepare ] && exit 0
make_packages "$b2" "$out2" apart
