#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without
# KXVAZE_PORTS a simulated module is started beside it and offered as COM1,
# so that there is a module to try everything on; it stops with the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh

if [ -n "${KXVAZE_PORTS+set}" ] || [ ! -x build/sim/kxvaze-sim ]; then
  exec build/app/kxvaze "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kxvaze-run.XXXXXX")
link="$work/module"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The link keeps one name for the module's terminal, also after a replug.
build/sim/kxvaze-sim --link "$link" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 50); do
  [ -e "$link" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "run.sh: the simulated module did not start:" >&2
    cat "$work/sim.err" >&2
    sim_pid=""
    break
  fi
  sleep 0.1
done

if [ -e "$link" ]; then
  echo "Simulated module on COM1 ($link)"
  KXVAZE_PORTS="1=$link" build/app/kxvaze "$@"
else
  build/app/kxvaze "$@"
fi
