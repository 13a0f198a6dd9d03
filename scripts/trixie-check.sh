#!/usr/bin/env bash
# Builds and tests the project on Debian 13 (trixie): makes a trixie root
# with debootstrap from Debian's mirror, copies the source in, installs what
# it needs with scripts/deps.sh inside and runs the plain test suite there.
# Not part of CI: it takes a while and needs root and the network.
#   scripts/trixie-check.sh [ROOT]     ROOT defaults to /var/tmp/kxvaze-trixie
#   KX_TRIXIE_MIRROR=URL               another Debian mirror
#   KX_TRIXIE_KEEP=1                   keeps the root afterwards (a second
#                                      run reuses it and its build)
# Exits with the test suite's status.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
root=${1:-/var/tmp/kxvaze-trixie}
mirror=${KX_TRIXIE_MIRROR:-http://deb.debian.org/debian}

[ "$(id -u)" -eq 0 ] || { echo "trixie-check: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap

# A root counts as made only once debootstrap has finished: one left half
# made or half removed by an interrupted run is made again.
made_mark=$root/.kxvaze-trixie-made
if [ ! -f "$made_mark" ]; then
  echo "== debootstrap trixie into $root"
  for m in proc sys dev; do umount -R -l "$root/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
  mkdir -p "$root"
  debootstrap --variant=minbase trixie "$root" "$mirror"
  touch "$made_mark"
fi

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R -l "${mounted[i]}" 2>/dev/null || true; done
  if [ "${KX_TRIXIE_KEEP:-0}" != 1 ]; then rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT
# Interrupted, it still unmounts what it mounted.
trap 'exit 130' INT TERM HUP
# The tests open pseudo-terminals and read /proc; nothing else of the host
# is shared. Mounts made inside do not come back out to the host.
mount -t proc proc "$root/proc"; mounted+=("$root/proc")
mount -t sysfs sysfs "$root/sys"; mounted+=("$root/sys")
mount --rbind /dev "$root/dev"; mounted+=("$root/dev")
mount --make-rslave "$root/dev"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

echo "== copying the source"
rm -rf "$root/src/kxvaze"
mkdir -p "$root/src/kxvaze"
git -C "$src" ls-files -z --cached --others --exclude-standard \
  | tar -C "$src" --null -T - -cf - | tar -C "$root/src/kxvaze" -xf -

echo "== deps, build and tests inside trixie"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb \
  bash -c 'cat /etc/debian_version && apt-get update -qq && cd /src/kxvaze \
           && KX_SKIP_SANITIZE=1 KX_SKIP_FUZZ=1 bash scripts/test.sh'
