#!/usr/bin/env bash
# kxvaze-cli's own cost of a download and an upload through an unpaced
# kxvaze-sim, beside a bare client making the same exchanges on the same
# terminal (bench_bare_client; with --waiting, the same client waiting for
# the line before each read as an event loop must): system calls
# (strace -c -f), CPU per MiB, and peak memory (/usr/bin/time -v's maximum resident set) beyond the
# program's base, the peak of an identify.
#   [KX_RUNS=N] bench/transfer/cli_cost.sh [BUILD_DIR [MIB ...]]   (default: build 1 4 16)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 4 16)
bare=$build/bench/transfer/bench_bare_client
cli=$build/cli/kxvaze-cli
work=$(mktemp -d)
sim_pid=
trap '[ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
for tool in strace /usr/bin/time; do command -v "$tool" >/dev/null || { echo "needs $tool (scripts/deps.sh)"; exit 2; }; done

"$build/sim/kxvaze-sim" --memory 16777216 --block 4096 >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
dev=$(head -n 1 "$work/sim.out")

# CPU seconds (user + system) and peak kB: the medians of KX_RUNS runs
# (default 1; on a shared machine 7 or so steady the CPU figures).
measure() {
  : >"$work/runs"
  for _ in $(seq "${KX_RUNS:-1}"); do
    /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
    awk '{print $1 + $2, $3}' "$work/time" >>"$work/runs"
  done
  sort -n "$work/runs" | awk '{c[NR] = $1; k[NR] = $2} END {m = int((NR + 1) / 2); print c[m], k[m]}'
}
# System calls of one run, all its threads: the total and the most made.
calls() {
  strace -f -c -o "$work/strace" "$@" >/dev/null 2>&1 || return 1
  local total top
  total=$(awk '$NF == "total" {print $4}' "$work/strace")
  top=$(awk 'NR > 2 && $1 !~ /^-/ && $NF != "total" {print $4, $NF}' "$work/strace" | sort -rn | head -n 4 |
        awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1}')
  echo "$total ($top)"
}
row() {  # what MiB cpu bare_cpu waiting_bare_cpu kb sound_bytes
  awk -v w="$1" -v m="$2" -v c="$3" -v b="$4" -v wb="$5" -v kb="$6" -v base="$base_kb" -v n="$7" 'BEGIN {
    printf "%2d MiB %-9s CPU %.4f s/MiB, bare client %.4f s/MiB (%.2fx), waiting %.4f s/MiB (%.2fx); peak %d kB, %.2f bytes per sound byte beyond the base\n",
      m, w ":", c / m, b / m, (b > 0 ? c / b : 0), wb / m, (wb > 0 ? c / wb : 0), kb, (kb - base) * 1024 / n }'
}

read -r _ base_kb < <(measure "$cli" --port "$dev" identify)
echo "base (identify): peak ${base_kb} kB"
for mib in "${sizes[@]}"; do
  # A2 starts at byte 4096: with its end byte it must fit the 16 MiB.
  bytes=$((mib * 1048576))
  [ "$mib" -lt 16 ] || bytes=$((mib * 1048576 - 8192))
  "$bare" write-project "$work/p.KXP" "$bytes"
  read -r cpu kb < <(measure "$cli" --port "$dev" download "$work/p.KXP")
  read -r bcpu _ < <(measure "$bare" download "$dev" "$bytes")
  read -r wcpu _ < <(measure "$bare" --waiting download "$dev" "$bytes")
  row download "$mib" "$cpu" "$bcpu" "$wcpu" "$kb" "$bytes"
  echo "        system calls: kxvaze-cli $(calls "$cli" --port "$dev" download "$work/p.KXP");" \
       "bare client $(calls "$bare" download "$dev" "$bytes")"
  read -r cpu kb < <(measure "$cli" --port "$dev" upload "$work/back.KXP")
  read -r bcpu _ < <(measure "$bare" upload "$dev")
  read -r wcpu _ < <(measure "$bare" --waiting upload "$dev")
  row upload "$mib" "$cpu" "$bcpu" "$wcpu" "$kb" "$bytes"
  echo "        system calls: kxvaze-cli $(calls "$cli" --port "$dev" upload "$work/back.KXP");" \
       "bare client $(calls "$bare" upload "$dev")"
done
