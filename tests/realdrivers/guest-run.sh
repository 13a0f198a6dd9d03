# The checks inside the guest, run as root; the programs run as the user kx,
# who is in the group of the serial devices (dialout), as a new user would.
# Prints "ok - ..." or "not ok - ..." per check; exits with the count of
# failures.
set -u
cd /tmp
failures=0
ok() { echo "ok - $*"; }
bad() { echo "not ok - $*"; failures=$((failures + 1)); }
check() {  # NAME COMMAND...: ok when the command succeeds
  local name=$1; shift
  if "$@"; then ok "$name"; else bad "$name"; fi
}
as_user() { setpriv --reuid=kx --regid=kx --init-groups env HOME="${KXHOME:-/home/kx}" PATH=/share/bin:/usr/bin:/bin "$@"; }
cli() { as_user /share/bin/kxvaze-cli "$@"; }
TIMEFORMAT='%R %U %S'
uptime0=$(cut -d' ' -f1 /proc/uptime)
echo "# guest up after ${uptime0} s; kernel $(uname -r)"

# cdc_acm: the kernel's dummy USB controller with the serial gadget; its
# gadget side (ttyGS0) is the module, played by a simulator in the guest.
modprobe dummy_hcd && modprobe g_serial
for i in $(seq 100); do [ -e /dev/ttyACM0 ] && [ -e /dev/ttyGS0 ] && break; sleep 0.1; done
udevadm settle --timeout=10
/share/bin/kxvaze-sim >/tmp/acm-sim.out 2>&1 &
for i in $(seq 100); do [ -s /tmp/acm-sim.out ] && break; sleep 0.05; done
acm_pty=$(head -1 /tmp/acm-sim.out)
socat "/dev/ttyGS0,raw,echo=0" "$acm_pty,raw,echo=0" &
sleep 0.5

ls -l /dev/ttyUSB* /dev/ttyACM* /dev/ttyS1 /dev/ttyS2 /dev/serial/by-id/
cat /proc/tty/driver/serial | head -4

# The port list: udev's properties and the by-id names.
cli ports --json >/tmp/ports.json 2>&1
cat /tmp/ports.json
check "ports --json: the FTDI with udev's vendor, model, serial and by-id name" \
  grep -q '"device": "/dev/ttyUSB0", "by_id": "/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_KX0001-if00-port0", "vendor": "QEMU", "model": "QEMU USB SERIAL", "serial": "KX0001", "usable": true' /tmp/ports.json
check "ports --json: the CDC-ACM gadget with its by-id name" \
  grep -q '"device": "/dev/ttyACM0", "by_id": "/dev/serial/by-id/usb-Linux_[^"]*Gadget_Serial[^"]*", .*"usable": true' /tmp/ports.json
check "ports --json: the 16550 and the PCI 8250 are usable" \
  sh -c 'grep -q "\"device\": \"/dev/ttyS1\", .*\"usable\": true" /tmp/ports.json && grep -q "\"device\": \"/dev/ttyS2\", .*\"usable\": true" /tmp/ports.json'
check "the udev rule tags USB adapters for the user at the screen, not built-in ports" \
  sh -c 'udevadm info /dev/ttyUSB0 | grep -q "^E: TAGS=.*:uaccess:" && udevadm info /dev/ttyACM0 | grep -q "^E: TAGS=.*:uaccess:" && ! udevadm info /dev/ttyS1 | grep -q uaccess'

# The four drivers, each through its COM number of the built-in table.
latency=/sys/bus/usb-serial/devices/ttyUSB0/latency_timer
latency_before=$(cat $latency)
# Playing is an idle wait on the line, where the modem-line poll is what
# runs: its cost is the CPU time of a 4 s play beside that of a 1 s one.
play_cpu() {
  local times rc
  times=$( { time cli --port "$com" play A1 --seconds "$1" >"/tmp/play-$com.out" 2>&1; } 2>&1 ); rc=$?
  set -- $times
  echo "$1 $(echo "$2 $3" | awk '{printf "%.3f", $1 + $2}') $rc"
}

# A pseudo-terminal has no modem lines to read: the wait must not spin on
# the failing poll either (the guest's simulator, named by a table).
as_user /share/bin/kxvaze-sim >/tmp/pty-sim.out 2>&1 &
for i in $(seq 100); do [ -s /tmp/pty-sim.out ] && break; sleep 0.05; done
export KXVAZE_PORTS="9=$(head -1 /tmp/pty-sim.out)"
for port in COM9:pty; do
  com=${port%%:*} driver=${port#*:}
  read -r wall1 cpu1 rc1 < <(play_cpu 1)
  read -r wall4 cpu4 rc4 < <(play_cpu 4)
  idle=$(awk -v a="$cpu1" -v b="$cpu4" 'BEGIN { printf "%.3f", b - a }')
  echo "# $driver: play 1 s: $wall1 s wall, $cpu1 s CPU; play 4 s: $wall4 s wall, $cpu4 s CPU; 3 s of idle wait cost $idle s CPU"
  [ "$rc1$rc4" = 00 ] && ok "$driver: play" || bad "$driver: play (exit $rc1, $rc4): $(cat "/tmp/play-$com.out")"
  if awk -v c="$idle" 'BEGIN { exit !(c < 1.5) }'; then ok "$driver: no spin while waiting, the lines unreadable"; else bad "$driver: $idle s CPU in 3 s of idle wait"; fi
done
unset KXVAZE_PORTS

# driver_checks COM DRIVER: exits with its count of failures.
driver_checks() {
  local com=$1 driver=$2
  failures=0
  t0=$(cut -d' ' -f1 /proc/uptime)
  out=$(cli --port "$com" identify 2>&1); rc=$?
  if [ $rc = 0 ] && echo "$out" | grep -q "memory: 1048576"; then ok "$driver: identify"; else bad "$driver: identify (exit $rc): $out"; fi
  out=$(cli --port "$com" download /share/demo.KXP 2>&1); rc=$?
  [ $rc = 0 ] && ok "$driver: download" || bad "$driver: download (exit $rc): $out"
  rm -f "/tmp/up-$driver.KXP"
  out=$(cli --port "$com" upload "/tmp/up-$driver.KXP" 2>&1); rc=$?
  [ $rc = 0 ] && [ -s "/tmp/up-$driver.KXP" ] && ok "$driver: upload" || bad "$driver: upload (exit $rc): $out"
  out=$(cli --port "$com" download /share/demo.KXP --verify 2>&1); rc=$?
  [ $rc = 0 ] && ok "$driver: download --verify" || bad "$driver: download --verify (exit $rc): $out"
  read -r wall1 cpu1 rc1 < <(play_cpu 1)
  read -r wall4 cpu4 rc4 < <(play_cpu 4)
  [ "$rc1$rc4" = 00 ] && ok "$driver: play" || bad "$driver: play (exit $rc1, $rc4): $(cat "/tmp/play-$com.out")"
  idle=$(awk -v a="$cpu1" -v b="$cpu4" 'BEGIN { printf "%.3f", b - a }')
  echo "# $driver: play 1 s: $wall1 s wall, $cpu1 s CPU; play 4 s: $wall4 s wall, $cpu4 s CPU; 3 s of idle wait cost $idle s CPU"
  if awk -v c="$idle" 'BEGIN { exit !(c < 1.5) }'; then ok "$driver: no spin while waiting on the line"; else bad "$driver: $idle s CPU in 3 s of idle wait"; fi
  t1=$(cut -d' ' -f1 /proc/uptime)
  echo "# $driver: all checks $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }') s"
  exit $failures
}
# The four drivers at once, each on its own port and module (the FTDI's
# paced one takes longest); their reports in a fixed order.
checks=()
for port in COM1:ftdi_sio COM33:cdc_acm COM66:8250 COM67:8250_pci; do
  ( driver_checks "${port%%:*}" "${port#*:}" ) >"/tmp/checks-${port#*:}.log" 2>&1 &
  checks+=("$!:${port#*:}")
done
for c in "${checks[@]}"; do
  wait "${c%%:*}"; failures=$((failures + $?))
  cat "/tmp/checks-${c#*:}.log"
done
check "the four uploads are the same bytes" \
  sh -c 'cmp /tmp/up-ftdi_sio.KXP /tmp/up-cdc_acm.KXP && cmp /tmp/up-ftdi_sio.KXP /tmp/up-8250.KXP && cmp /tmp/up-ftdi_sio.KXP /tmp/up-8250_pci.KXP'
latency_after=$(cat $latency)
echo "# FTDI latency timer: $latency_before ms before, $latency_after ms after"
check "the FTDI's latency timer is as found after the program ends" [ "$latency_before" = "$latency_after" ]

# Unplug and replug from QEMU's monitor. The host does what out/unplug and
# out/replug ask for.
# (Made by a redirection: touch would set the times of a file the host may
# already have taken away.)
ask_host() { rm -f "/share/out/$2"; : >"/share/out/$1"; wait_for "[ -f /share/out/$2 ]" 60; }
now() { cut -d' ' -f1 /proc/uptime; }
# CONDITION [SECONDS]: by the clock (30 s unless said), not by tries: a
# loaded host can slow the guest's every step tenfold.
wait_for() { wait_for_seconds "${2:-30}" "$1"; }
holds_open() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q "$2"; }
wait_for_seconds() {  # SECONDS CONDITION: by the clock, however slow the guest runs
  local end=$((SECONDS + $1))
  until eval "$2"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.02
  done
}
# The FTDI's module, seen from its trace: how often it was asked for its
# firmware, and whether the last such question has had its whole answer.
firmware_queries() { grep -c '^RX 69$' /share/out/ftdi.trace; }
trace_lines() { wc -l </share/out/ftdi.trace; }
firmware_answered() {  # COUNT BEFORE
  [ "$(firmware_queries)" -gt "$1" ] && tac /share/out/ftdi.trace | awk '/^RX 69$/ { exit !seen } /^TX .* 00$/ { seen = 1 }'
}
settings=/home/kx/.config/kxvaze/KX+Vaze.Ini
check "the COM number is remembered with the FTDI's by-id name" \
  grep -qx "COM1=/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_KX0001-if00-port0" "$settings"

# pull_mid NAME DEVICE COMMAND...: unplugs the FTDI while the command works on
# it; a program of root's holds the old node meanwhile when HOLD=1, as a
# program that has not noticed yet would, so that the adapter comes back
# under a new name.
pull_mid() {
  local name=$1 dev=$2; shift 2
  local lines0; lines0=$(trace_lines)
  ( time cli "$@" >/tmp/pull.out 2>&1; echo "rc=$?" >>/tmp/pull.out ) 2>/tmp/pull.time &
  local job=$!
  wait_for "pgrep -x kxvaze-cli >/dev/null" || true
  local pid; pid=$(pgrep -x kxvaze-cli | head -1)
  wait_for "holds_open $pid $dev" || bad "$name: the program never opened $dev"
  # Pulled a few blocks into slot A1 (60 blocks of the demo, 45 ms each at
  # the line rate), however slowly the guest runs: a slot that came back
  # whole would be saved.
  wait_for "[ \$(trace_lines) -ge $((lines0 + 12)) ]" 60 || bad "$name: the transfer never began"
  if [ "${HOLD:-0}" = 1 ]; then sleep 600 <>"$dev" & holder=$!; fi
  ask_host unplug unplugged || bad "$name: the host did not unplug"
  wait_for "[ ! -e $dev ]"; local gone; gone=$(now)
  wait "$job"; local ended; ended=$(now)
  local rc; rc=$(sed -n 's/^rc=//p' /tmp/pull.out)
  set -- $(cat /tmp/pull.time)
  local cpu; cpu=$(echo "$2 $3" | awk '{printf "%.3f", $1 + $2}')
  echo "# $name: reported $(awk -v a="$gone" -v b="$ended" 'BEGIN { printf "%.2f", b - a }') s after the device went; $cpu s CPU in $1 s"
  sed 's/^/#   /' /tmp/pull.out
  if [ "$rc" = 4 ]; then ok "$name: the transfer fails (exit 4)"; else bad "$name: exit $rc, not 4 (did it end before the unplug?)"; fi
}
replug() {
  ask_host replug replugged || bad "the host did not replug"
  wait_for "ls /dev/serial/by-id/ | grep -q KX0001" && udevadm settle --timeout=10
  ls -l /dev/serial/by-id/ | grep KX0001
}

holder=
HOLD=1 pull_mid "unplug mid-download" /dev/ttyUSB0 --port COM1 download /share/demo.KXP
replug
[ -n "$holder" ] && kill "$holder"
check "held while unplugged, the adapter came back under a new name" [ -e /dev/ttyUSB1 ]
out=$(cli --port COM1 identify 2>&1); rc=$?
[ $rc = 0 ] && ok "replugged as ttyUSB1, COM1 still reaches it" || bad "COM1 after the replug (exit $rc): $out"
out=$(cli ports 2>&1)
echo "$out" | sed 's/^/#   /'
check "the port list shows it as COM1" sh -c "echo '$out' | grep -q '^COM1 /dev/ttyUSB1 '"
out=$(KXHOME=/tmp/new-user cli --port COM1 identify 2>&1); rc=$?
echo "$out" | sed 's/^/#   /'
if [ $rc = 3 ] && ! echo "$out" | grep -q "Module not found" && echo "$out" | grep -q "COM2 /dev/ttyUSB1 "; then
  ok "without the binding, COM1 says it has no device and where the adapter is now"
else
  bad "without the binding: exit $rc: $out"
fi

# The module holds what the cut download left; whole again, its A1 is long
# enough for the upload to be pulled inside it.
out=$(cli --port COM1 download /share/demo.KXP 2>&1); rc=$?
[ $rc = 0 ] && ok "after the replugs, a whole download" || bad "download after the replugs (exit $rc): $out"
rm -f /tmp/pulled.KXP
pull_mid "unplug mid-upload" /dev/ttyUSB1 --port COM1 upload /tmp/pulled.KXP
check "nothing saved from the cut upload" [ ! -e /tmp/pulled.KXP ]
replug
out=$(cli --port COM1 identify 2>&1); rc=$?
[ $rc = 0 ] && ok "replugged again, COM1 works" || bad "COM1 after the second replug (exit $rc): $out"
latency_end=$(cat /sys/bus/usb-serial/devices/$(basename $(readlink -f /dev/serial/by-id/*KX0001*))/latency_timer)
echo "# FTDI latency timer after the replugs: $latency_end ms"

# The window under Xvfb follows the adapter it was told to use: unplugged,
# it lets the node go; replugged onto a new name (the old one still held),
# it takes the adapter again under its number, by itself. Seen from the
# descriptors it holds.
if [ -x /share/bin/kxvaze ]; then
  Xvfb :5 -nolisten tcp >/tmp/xvfb.log 2>&1 &
  xvfb=$!
  wait_for "[ -e /tmp/.X11-unix/X5 ]" 60 || bad "window: Xvfb never made its display"
  now_dev=$(readlink -f /dev/serial/by-id/*KX0001*)
  queries_before=$(firmware_queries)
  as_user env DISPLAY=:5 QT_QPA_PLATFORM=xcb /share/bin/kxvaze --port COM1 >/tmp/window.log 2>&1 &
  wait_for "pgrep -x kxvaze >/dev/null"
  window=$(pgrep -x kxvaze | head -1)
  if wait_for "holds_open $window $now_dev"; then ok "window: opens COM1 ($now_dev)"; else bad "window: never opened $now_dev: $(cat /tmp/window.log)"; fi
  # Pulled during the detection, the window says so in a dialog and waits
  # for the user before it looks again: the unplug comes once the module
  # has answered the firmware query, and the window's short quiet wait
  # after it is over.
  if wait_for "firmware_answered $queries_before" 60; then sleep 1; else bad "window: the detection never ended"; fi
  sleep 600 <>"$now_dev" & holder=$!
  ask_host unplug unplugged || bad "window: the host did not unplug"
  wait_for "[ ! -e $now_dev ]"
  if wait_for "! holds_open $window $now_dev"; then ok "window: lets the unplugged node go"; else bad "window: still holds $now_dev"; fi
  replug
  kill "$holder"
  back=$(readlink -f /dev/serial/by-id/*KX0001*)
  echo "#   the adapter is back as $back"
  check "window: the adapter came back under a new name" [ "$back" != "$now_dev" ]
  # The window rescans on udev's event, then detects the module: slow under
  # emulation, and slower still while the host runs the other tests beside it.
  if wait_for "holds_open $window $back" 90; then
    ok "window: takes the adapter again on its new node, by itself"
  else
    bad "window: did not open $back again: $(cat /tmp/window.log)"
    echo "# the module's last exchanges:"; tail -8 /share/out/ftdi.trace | cut -c1-120
  fi
  kill "$window" "$xvfb"
  wait "$window" 2>/dev/null
fi

# A getty on a port claims nothing (no lock, no exclusive mode): it is busy
# all the same, named, and refused at open. Root sees it; agetty also gives
# the line to root, so a user is kept out anyway.
agetty -L ttyS1 57600 vt100 </dev/null >/dev/null 2>&1 &
getty=$!
wait_for "holds_open $getty /dev/ttyS1"
out=$(/share/bin/kxvaze-cli ports --all 2>&1 | grep "^COM66 ")
echo "#   $out"
check "a getty's port is busy and named in the list" sh -c "echo '$out' | grep -q 'busy: held by agetty (PID $getty)'"
out=$(/share/bin/kxvaze-cli --port COM66 identify 2>&1); rc=$?
echo "#   $out"
[ $rc = 3 ] && echo "$out" | grep -q "held by agetty (PID $getty)" && ok "a getty's port is refused at open, naming it" \
  || bad "a getty's port at open: exit $rc: $out"
kill $getty

echo "# job took $(awk -v a="$uptime0" -v b="$(cut -d' ' -f1 /proc/uptime)" 'BEGIN { printf "%.1f", b - a }') s"
echo "# $failures failed"
exit $failures
