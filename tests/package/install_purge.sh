#!/usr/bin/env bash
# Package.InstallPurge (as root): apt accepts the packages' dependencies,
# then they are installed for real, the window is run as root, and a purge
# leaves nothing of them under /usr or /etc. Nothing else in the suite
# installs packages or writes there. Skipped (77) as another user, or where
# one of them is installed already: that one is not ours to remove.
set -euo pipefail
source "$(dirname "$0")/package_common.sh"
[ "$(id -u)" -eq 0 ] || { echo "not root: nothing installed"; exit 77; }
# Other build folders' runs on the same machine install these packages too:
# one install, run and purge at a time, or each would see the other's files.
exec 8>/tmp/kxvaze-package-install.lock
flock 8
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 && { echo "$p is installed already"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# Every dependency resolves on this system (nothing is changed).
apt-get install --simulate -qq "$(deb kxvaze)" "$(deb kxvaze-cli)" "$(deb kxvaze-sim)" >"$work/apt.txt" 2>&1 \
  || { cat "$work/apt.txt"; echo "apt refuses the packages"; fail=1; }

# Caches that the system's triggers rebuild are not the packages'.
snapshot() {
  find /usr /etc -xdev \( -name mimeinfo.cache -o -name icon-theme.cache -o -path /usr/share/mime -o -path /etc/ld.so.cache \
       -o -path /usr/share/man/index.db -o -path '/var/*' \) -prune -o -print 2>/dev/null | sort
}
snapshot >"$work/before.txt"
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -qq "$@" >"$work/apt-run.txt" 2>&1; }
if apt_get install -y --no-install-recommends "$(deb kxvaze)" "$(deb kxvaze-cli)" "$(deb kxvaze-sim)"; then
  (cd / && HOME="$work/roothome" XDG_CONFIG_HOME= KXVAZE_PORTS="" kxvaze --screenshot "$work/installed.png" 2>/dev/null) \
    || { echo "installed kxvaze failed as root"; fail=1; }
  ls /usr/bin | grep -qi 'kx+vaze\|kxvaze-probe' && { echo "the window wrote into /usr/bin"; fail=1; }
  apt_get purge -y "${packages[@]}" || { cat "$work/apt-run.txt"; echo "purge failed"; fail=1; }
  snapshot >"$work/after.txt"
  diff "$work/before.txt" "$work/after.txt" >"$work/left.txt" \
    || { cat "$work/left.txt"; echo "install, run and purge changed /usr or /etc"; fail=1; }
else
  cat "$work/apt-run.txt"; echo "the packages do not install"; fail=1
fi
exit $fail
