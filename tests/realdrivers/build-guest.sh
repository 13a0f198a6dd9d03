#!/usr/bin/env bash
# Makes (once) the Debian 12 guest the real-driver tests boot: a minbase root
# with udev and Debian's own kernel, packed as an ext4 image beside its kernel
# and initramfs. Kept under the cache folder, named by a hash of this script
# (its package list and the guest's init), so a change makes a new one.
#   build-guest.sh CACHE_DIR MIRROR   prints the folder holding
#                                     vmlinuz, initrd.img and root.img
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=$1
mirror=$2
# The guest runs the programs built on the host (same Debian release), so
# it needs their run-time libraries, and for the window Xvfb and Qt.
packages=(
  udev kmod linux-image-amd64 socat procps
  libsndfile1 libsamplerate0 libpulse0 libudev1
  libqt6widgets6 qt6-qpa-plugins xvfb xauth
)
key=$( { cat "$here/build-guest.sh" "$here/guest-init"; echo "$mirror"; } | sha256sum | cut -c1-16)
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
mkfs.ext4 -q -F -L kxroot -d "$root" "$out/root.img" "${size_mb}M"
rm -rf --one-file-system "$root"
touch "$out/made"
echo "$out"
