#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is
# missing. Runs as root or through sudo.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev libgl-dev qt6-wayland
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  libsndfile1-dev libsamplerate0-dev libsoxr-dev
  libudev-dev
  libpulse-dev pulseaudio pulseaudio-utils
  xvfb xauth strace time weston zsh
  dbus-daemon at-spi2-core python3-pyatspi
  lintian appstream desktop-file-utils shared-mime-info librsvg2-bin
  qemu-system-x86 debootstrap socat e2fsprogs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
