// Tells when serial lines come or go: from udev's monitor on the tty
// subsystem, and from the folders that hold the ports' names (links and
// pseudo-terminals, or no udev at all). A multi-port adapter announces
// several lines at once, and one plug-in is seen by both: a burst gives one
// notice.
#pragma once

#include "serial/TtyEvents.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace kx {

class TDeviceWatcher : public QObject {
public:
    // Watches udev and the folders of the port table in effect. settleMs:
    // how long the sources must be quiet before the notice.
    explicit TDeviceWatcher(std::function<void()> onChange, int settleMs = 300, QObject* parent = nullptr);
    TDeviceWatcher(std::unique_ptr<TTtyEventSource> source, std::function<void()> onChange, int settleMs = 300,
                   QObject* parent = nullptr);
    TDeviceWatcher(std::vector<std::unique_ptr<TTtyEventSource>> sources, std::function<void()> onChange,
                   int settleMs = 300, QObject* parent = nullptr);
    ~TDeviceWatcher() override;

    // Some source gives notices.
    bool Watching() const;

private:
    void Drain(TTtyEventSource& source);

    std::vector<std::unique_ptr<TTtyEventSource>> sources_;
    std::function<void()> onChange_;
    std::vector<QSocketNotifier*> notifiers_;
    QTimer settle_;
};

}  // namespace kx
