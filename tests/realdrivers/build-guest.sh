#!/usr/bin/env bash
# Makes (once) the Debian 12 guest the real-driver tests boot: a minbase root
# with udev and Debian's own kernel, packed as an ext4 image beside its kernel
# and initramfs. Kept under the cache folder, named by a hash of this script
# (its package list and the guest's init), so a change makes a new one.
#   build-guest.sh CACHE_DIR MIRROR [PACKAGE...]
#     prints the folder holding vmlinuz, initrd.img and root.img; the
#     packages are added to the guest (the programs' run-time libraries)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=$1
mirror=$2
shift 2
# The guest runs the programs built on the host (same Debian release): their
# run-time libraries come as arguments.
packages=(udev kmod linux-image-amd64 socat procps util-linux "$@")
key=$( { cat "$here/build-guest.sh" "$here/guest-init"; echo "$mirror ${packages[*]}"; } | sha256sum | cut -c1-16)
out=$cache/guest-$key
if [ -f "$out/made" ]; then echo "$out"; exit 0; fi

echo "realdrivers: making the guest in $out (once; a few minutes)" >&2
rm -rf --one-file-system "$out"
mkdir -p "$out"
root=$out/root
list=$(IFS=,; echo "${packages[*]}")
debootstrap --variant=minbase --include="$list" bookworm "$root" "$mirror" >"$out/debootstrap.log" 2>&1 \
  || { tail -20 "$out/debootstrap.log" >&2; exit 1; }

install -m 0755 "$here/guest-init" "$root/sbin/kx-init"
echo kxguest >"$root/etc/hostname"
# The user the tests run as: in the group that owns serial devices.
chroot "$root" useradd -m -G dialout -s /bin/bash kx
mkdir -p "$root/share"

cp -L "$root/vmlinuz" "$out/vmlinuz"
cp -L "$root/initrd.img" "$out/initrd.img"
rm -rf "$root/var/cache/apt/archives"/*.deb
size_mb=$(( $(du -sm "$root" | cut -f1) * 13 / 10 + 64 ))
# (mkfs names each file it copies, -q or not: that goes to the log.)
mkfs.ext4 -q -F -L kxroot -d "$root" "$out/root.img" "${size_mb}M" >"$out/mkfs.log"
rm -rf --one-file-system "$root"
touch "$out/made"
echo "$out"
