#!/usr/bin/env bash
# The window as a screen reader sees it: kxvaze under Xvfb on a private
# D-Bus session with the accessibility bus, a simulated module on COM1 and
# the demo project open; accessible_tree.py walks the tree.
#   accessibility.sh path/to/kxvaze path/to/kxvaze-sim path/to/demo.KXP
set -uo pipefail
kxvaze=$1 sim=$2 project=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb dbus-run-session /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh installs it)"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed (scripts/deps.sh installs it)"; exit 1; }

work=$(mktemp -d)
chmod 700 "$work"
export work kxvaze sim project here
# Everything runs inside the private session bus: the accessibility bus it
# starts on demand ends with it.
exec timeout 120 dbus-run-session -- bash -c '
set -uo pipefail
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
wait_for() {
  local i
  for ((i = 0; i < 300; i++)); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}
exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for "[ -s \"$work/display\" ]" || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

"$sim" --link "$work/module" >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
wait_for "[ -e \"$work/module\" ]" || { cat "$work/sim.err"; echo "the simulator did not start"; exit 1; }

export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 GTK_MODULES= NO_AT_BRIDGE=0
KXVAZE_PORTS="1=$work/module" "$kxvaze" --port 1 "$project" >"$work/kxvaze.out" 2>"$work/kxvaze.err" &
pids+=($!)
/usr/bin/python3 "$here/accessible_tree.py"
rc=$?
[ $rc -eq 0 ] || tail -n 20 "$work/kxvaze.err"
exit $rc
'
