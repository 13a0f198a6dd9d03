// Tells when devices come or go: watches a folder (/dev) for entries made
// or removed. One plug makes several entries; a burst gives one notice.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace kx {

class TDeviceWatcher : public QObject {
public:
    // settleMs: how long the folder must be quiet before the notice.
    TDeviceWatcher(const QString& folder, std::function<void()> onChange, int settleMs = 300,
                   QObject* parent = nullptr);
    ~TDeviceWatcher() override;

    bool Watching() const { return fd_ >= 0 && wd_ >= 0; }

private:
    void Drain();

    std::function<void()> onChange_;
    int fd_ = -1;
    int wd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer settle_;
};

}  // namespace kx
