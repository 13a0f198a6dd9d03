#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz
# and runs each one in turn on its generated seed corpus.
#   scripts/fuzz.sh          20000 runs per target
#   scripts/fuzz.sh 600      600 seconds per target
# Exits non-zero when a target finds a crash, a leak or undefined behaviour;
# the input that caused it is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KX_FUZZ_BUILD_DIR:-build-fuzz}
targets=(fuzz_wave fuzz_sample fuzz_project fuzz_replies)

CXX=${CXX:-clang++} cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_BUILD_FUZZ=ON -DKX_BUILD_QT=OFF -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target "${targets[@]}" -j"${KX_FUZZ_JOBS:-2}"

bash scripts/make-fuzz-corpus.sh "$dir/corpus" >/dev/null
mkdir -p "$dir/findings"
if [ $# -ge 1 ]; then limit=(-max_total_time="$1"); else limit=(-runs=20000); fi

status=0
for t in "${targets[@]}"; do
  echo "== $t"
  # Leaves the corpus it grows in a scratch copy: the seeds stay small.
  work="$dir/corpus-run/$t"
  rm -rf "$work" && mkdir -p "$work" && cp "$dir/corpus/$t"/* "$work"/
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$dir/fuzz/$t" "${limit[@]}" \
      -artifact_prefix="$dir/findings/$t-" -print_final_stats=1 "$work" 2>"$dir/$t.log"; then
    status=1
    tail -n 40 "$dir/$t.log"
    echo "!! $t found a problem; see $dir/$t.log and $dir/findings/"
  else
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$dir/$t.log" | tail -n 2
  fi
done
exit $status
