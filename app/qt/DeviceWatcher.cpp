#include "DeviceWatcher.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace kx {

TDeviceWatcher::TDeviceWatcher(const QString& folder, std::function<void()> onChange, int settleMs,
                               QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (onChange_) onChange_();
    });
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    wd_ = ::inotify_add_watch(fd_, folder.toLocal8Bit().constData(),
                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    if (wd_ < 0) return;  // no notices; the program still works by hand
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

TDeviceWatcher::~TDeviceWatcher() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

void TDeviceWatcher::Drain() {
    alignas(struct inotify_event) char buf[4096];
    bool any = false;
    for (;;) {
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        any = true;
    }
    if (any) settle_.start();
}

}  // namespace kx
