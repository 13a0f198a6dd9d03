// Tells when serial lines come or go, from udev's monitor on the tty
// subsystem. A multi-port adapter announces several lines at once; a burst
// gives one notice.
#pragma once

#include "serial/TtyEvents.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kx {

class TDeviceWatcher : public QObject {
public:
    // settleMs: how long the source must be quiet before the notice.
    explicit TDeviceWatcher(std::function<void()> onChange, int settleMs = 300, QObject* parent = nullptr);
    TDeviceWatcher(std::unique_ptr<TTtyEventSource> source, std::function<void()> onChange, int settleMs = 300,
                   QObject* parent = nullptr);
    ~TDeviceWatcher() override;

    bool Watching() const { return source_ && source_->Fd() >= 0; }

private:
    void Drain();

    std::unique_ptr<TTtyEventSource> source_;
    std::function<void()> onChange_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer settle_;
};

}  // namespace kx
