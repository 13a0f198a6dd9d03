#include "DeviceWatcher.h"

#include <QSocketNotifier>

namespace kx {

TDeviceWatcher::TDeviceWatcher(std::function<void()> onChange, int settleMs, QObject* parent)
    : TDeviceWatcher(MakeUdevTtyMonitor(), std::move(onChange), settleMs, parent) {}

TDeviceWatcher::TDeviceWatcher(std::unique_ptr<TTtyEventSource> source, std::function<void()> onChange,
                               int settleMs, QObject* parent)
    : QObject(parent), source_(std::move(source)), onChange_(std::move(onChange)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (onChange_) onChange_();
    });
    if (!Watching()) return;  // no notices; the program still works by hand
    notifier_ = new QSocketNotifier(source_->Fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

TDeviceWatcher::~TDeviceWatcher() { delete notifier_; }

void TDeviceWatcher::Drain() {
    // Consoles and other ttys without hardware are read and dropped.
    if (!source_->Receive().empty()) settle_.start();
}

}  // namespace kx
