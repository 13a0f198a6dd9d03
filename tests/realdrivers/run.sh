#!/usr/bin/env bash
# The programs on real serial drivers: boots a Debian 12 guest under QEMU
# with four kinds of port, the module played by kxvaze-sim, and runs the
# checks of guest-run.sh inside it as a user in the device's group:
#   ftdi_sio   QEMU's usb-serial (an FT232) on an xHCI bus   -> host kxvaze-sim
#   8250       QEMU's 16550 (-serial)                         -> host kxvaze-sim
#   8250_pci   QEMU's pci-serial                              -> host kxvaze-sim
#   cdc_acm    dummy_hcd + g_serial inside the guest: ttyGS0 is the module's
#              side, where a kxvaze-sim in the guest answers
# and the window (where it is built) under Xvfb, following an unplug.
# Unplugs and replugs go through QEMU's monitor, asked for by the guest.
#   run.sh BUILD_DIR [--prepare]    --prepare only makes the guest
# With KX_REALDRIVERS_FROM=PREFIX it runs nothing itself: it waits for a run
# started earlier (scripts/test.sh starts one beside the sanitizer stages),
# whose output is PREFIX.log and exit status PREFIX.status, and reports it.
# Needs root (debootstrap), qemu-system-x86_64, debootstrap and socat. Where
# it cannot run it says why and exits 77 (skipped), except under CI=true,
# where that is a failure. The guest is made once and kept under
# KX_REALDRIVERS_CACHE (default /var/cache/kxvaze-realdrivers).
set -uo pipefail
if [ -n "${KX_REALDRIVERS_FROM:-}" ]; then
  from=$KX_REALDRIVERS_FROM
  for _ in $(seq 6000); do [ -s "$from.status" ] && break; sleep 0.1; done
  cat "$from.log" 2>/dev/null
  [ -s "$from.status" ] || { echo "realdrivers: the run begun earlier left no status ($from.status)"; exit 1; }
  exit "$(cat "$from.status")"
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build dir}" && pwd)
cache=${KX_REALDRIVERS_CACHE:-/var/cache/kxvaze-realdrivers}

cannot() {
  echo "realdrivers: cannot run: $*"
  if [ "${CI:-}" = true ]; then echo "realdrivers: FAILED (CI must run this stage)"; exit 1; fi
  exit 77
}
[ "$(id -u)" -eq 0 ] || cannot "needs root (debootstrap makes the guest)"
for tool in qemu-system-x86_64 debootstrap socat mkfs.ext4; do
  command -v "$tool" >/dev/null || cannot "$tool is not installed (scripts/deps.sh installs it)"
done
for p in cli/kxvaze-cli sim/kxvaze-sim; do
  [ -x "$build/$p" ] || cannot "$build/$p is not built"
done

# The guest's packages come from the mirror the host's apt uses.
mirror=$(grep -h -o -E '^(URIs:|deb) +(\[[^]]*\] +)?https?://[^ ]+' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
           /etc/apt/sources.list.d/*.list 2>/dev/null | grep -v security | head -1 | awk '{print $NF}')
mirror=${KX_REALDRIVERS_MIRROR:-${mirror:-http://deb.debian.org/debian}}
mkdir -p "$cache"
# The Debian packages of the libraries the programs load, as the host has
# them: the guest installs the same.
programs=("$build/cli/kxvaze-cli" "$build/sim/kxvaze-sim")
# The window too, where it is built: it runs under Xvfb in the guest.
[ -x "$build/app/kxvaze" ] && programs+=("$build/app/kxvaze")
libraries=$(ldd "${programs[@]}" | awk '$2 == "=>" && $3 ~ /^\// {print $3}' | sort -u)
packages=()
for lib in $libraries; do
  owner=$(dpkg -S "$(readlink -f "$lib")" 2>/dev/null || dpkg -S "${lib#/usr}" 2>/dev/null || dpkg -S "/usr$lib" 2>/dev/null)
  [ -n "$owner" ] || cannot "no Debian package holds $lib"
  packages+=("${owner%%:*}")
done
[ -x "$build/app/kxvaze" ] && packages+=(xvfb xauth qt6-qpa-plugins)
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
guest=$(flock "$cache/.lock" bash "$here/build-guest.sh" "$cache" "$mirror" "${packages[@]}") \
  || cannot "the guest could not be made (see above)"
[ "${2:-}" = --prepare ] && { echo "realdrivers: the guest is ready: $guest"; exit 0; }

work=$(mktemp -d /tmp/kxvaze-realdrivers.XXXXXX)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

share=$work/share
mkdir -p "$share/bin" "$share/out" "$share/rules"
cp "${programs[@]}" "$share/bin/"
cp "$here/guest-boot.sh" "$here/guest-run.sh" "$share/"
cp "$here/../../examples/demo.KXP" "$share/"
cp "$here/../../packaging/60-kxvaze.rules" "$share/rules/"
chmod -R a+rX "$share"
chmod a+rwx "$share/out"

# One simulated module per host-side port; QEMU opens its terminal. Their
# traces are in the share: the guest reads there what the module was asked.
start_sim() {
  local name=$1; shift
  "$share/bin/kxvaze-sim" --trace "$share/out/$name.trace" "$@" >"$work/$name.out" 2>&1 &
  echo $! >"$work/$name.pid"
  local i
  for i in $(seq 100); do [ -s "$work/$name.out" ] && break; sleep 0.05; done
  head -1 "$work/$name.out"
}
# The FTDI's module keeps the line rate once the guest asks for it (SIGUSR1),
# so that an unplug finds a transfer under way; the checks before run fast.
pty_ftdi=$(start_sim ftdi --idle-reset-ms 500)
pty_uart=$(start_sim uart)
pty_pci=$(start_sim pci)
for name in ftdi uart pci; do pids+=("$(cat "$work/$name.pid")"); done

accel=tcg
# KVM only when it really runs a guest here (nested set-ups may hang).
[ "${KX_REALDRIVERS_KVM:-0}" = 1 ] && [ -w /dev/kvm ] && accel=kvm
monitor=$work/monitor.sock
start=$SECONDS
# no_timer_check: on a loaded host the emulated timer can look broken to the
# kernel's check at boot, which then panics.
qemu-system-x86_64 -accel "$accel" -m 1024 -smp 2 -display none -no-reboot \
  -kernel "$guest/vmlinuz" -initrd "$guest/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 init=/sbin/kx-init panic=-1 quiet no_timer_check" \
  -drive "file=$guest/root.img,if=virtio,format=raw,snapshot=on" \
  -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share" \
  -monitor "unix:$monitor,server=on,wait=off" \
  -serial "file:$work/console.log" \
  -chardev "serial,id=uart,path=$pty_uart" -serial chardev:uart \
  -chardev "serial,id=pci,path=$pty_pci" -device pci-serial,chardev=pci \
  -device qemu-xhci,id=xhci \
  -chardev "serial,id=ftdi,path=$pty_ftdi" -device usb-serial,bus=xhci.0,chardev=ftdi,id=ftdi,serial=KX0001 \
  >"$work/qemu.log" 2>&1 &
qemu=$!
pids+=($qemu)

# The guest asks for a device change with a file in out/; it is done through
# the monitor and answered with another.
monitor_cmd() { echo "$1" | socat - "UNIX-CONNECT:$monitor" >>"$work/monitor.log" 2>&1; }
deadline=$((SECONDS + ${KX_REALDRIVERS_TIMEOUT:-420}))
while kill -0 "$qemu" 2>/dev/null; do
  if [ -f "$share/out/unplug" ]; then
    rm -f "$share/out/unplug"
    monitor_cmd "device_del ftdi"
    touch "$share/out/unplugged"
  fi
  if [ -f "$share/out/pace" ]; then
    rm -f "$share/out/pace"
    kill -USR1 "$(cat "$work/ftdi.pid")"
    : >"$share/out/paced"
  fi
  if [ -f "$share/out/replug" ]; then
    rm -f "$share/out/replug"
    monitor_cmd "device_add usb-serial,bus=xhci.0,chardev=ftdi,id=ftdi,serial=KX0001"
    touch "$share/out/replugged"
  fi
  if [ $SECONDS -gt $deadline ]; then
    echo "realdrivers: the guest did not finish in time"
    monitor_cmd quit
    break
  fi
  sleep 0.05
done
wait "$qemu" 2>/dev/null

echo "realdrivers: guest ran $((SECONDS - start)) s (QEMU $accel)"
if [ ! -f "$share/out/status" ]; then
  echo "realdrivers: the guest's job did not end; its console:"
  tail -30 "$work/console.log"
  cat "$work/qemu.log"
  [ -f "$share/out/guest.log" ] && tail -50 "$share/out/guest.log"
  exit 1
fi
cat "$share/out/guest.log"
status=$(cat "$share/out/status")
[ "$status" = 0 ] || { echo "realdrivers: FAILED"; exit 1; }
echo "realdrivers: passed"
