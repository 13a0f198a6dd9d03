# Run by the guest image's init from the host's share: what a booted system
# has (devpts, tmpfs, udev with the package's rule), then the test job.
mount -t devpts devpts /dev/pts 2>/dev/null
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
chmod 1777 /tmp
cp /share/rules/*.rules /etc/udev/rules.d/
/lib/systemd/systemd-udevd --daemon
udevadm trigger --action=add
udevadm settle --timeout=30
bash /share/guest-run.sh >/share/out/guest.log 2>&1
echo $? >/share/out/status
