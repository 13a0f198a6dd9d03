#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the fuzz targets for
# a short fixed number of runs, the test suite, then the whole suite again
# built with AddressSanitizer and UndefinedBehaviorSanitizer.
#   KX_SKIP_SANITIZE=1  leaves out the sanitizer build (quicker, locally)
#   KX_SKIP_FUZZ=1      leaves out the fuzz runs
set -uo pipefail
cd "$(dirname "$0")/.."
# Each stage's time goes into the log: the run has a time limit to keep.
# (The test stages end with ctest's own total.)
stage_start=$SECONDS
stage() {
  echo "== $1   [the stage before took $((SECONDS - stage_start)) s]"
  stage_start=$SECONDS
}
bash scripts/deps.sh || exit 1
status=0
# Most tests wait on the simulated line at its real rate rather than
# compute: twice as many at once as there are cores keeps both busy.
jobs=$(($(nproc) * 2))

if [ "${KX_SKIP_FUZZ:-0}" != 1 ]; then
  stage "fuzz targets (short runs)"
  bash scripts/fuzz.sh || status=1
fi

# A new compiler warning in the project's own code fails the run.
stage "build"
bash scripts/build.sh -DKX_WERROR=ON || exit 1
# The real-driver test (a guest made once with debootstrap, then two
# minutes of emulation) runs while the sanitizer stages run; its entry in
# the last stage reports what it found, waiting for it if need be.
realdrivers=$PWD/build/realdrivers-run
rm -f "$realdrivers.status"
( bash tests/realdrivers/run.sh build >"$realdrivers.log" 2>&1; echo $? >"$realdrivers.status" ) &
# So is the package test's second build (without the compiler cache, at a
# lower priority); the test waits for it and then only packs.
bash tests/package/second_build.sh build --prepare >build/package-prepare.log 2>&1 &

if [ "${KX_SKIP_SANITIZE:-0}" != 1 ]; then
  stage "build with ASan and UBSan"
  KX_BUILD_DIR=build-asan bash scripts/build.sh -DKX_SANITIZE=ON -DKX_BUILD_BENCH=OFF -DKX_WERROR=ON || exit 1
  stage "tests with ASan and UBSan"
  # Leak reports from the toolkit's own libraries are not ours to fix.
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
     UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 600) || status=1
fi

stage "tests"
(cd build && KX_REALDRIVERS_FROM=$realdrivers QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 600) || status=1
exit $status
