/*
 * Turns bursts of tty events into a single callback. Each source that has a descriptor gets a
 * socket notifier, whose signal leads to Drain; Drain reads the source and restarts a single-shot
 * timer if an event counted, and the timer's end calls onChange_. With 300 ms of settling, events
 * at 0, 100 and 250 ms give one notice at 550 ms.
 */
#include "DeviceWatcher.h"

#include "serial/ComMap.h"
#include "serial/PortFolderWatch.h"

#include <QSocketNotifier>

#include <algorithm>

namespace kx {

namespace {
std::vector<std::unique_ptr<TTtyEventSource>> SystemSources() {
    std::vector<std::unique_ptr<TTtyEventSource>> sources;
    sources.push_back(MakeUdevTtyMonitor());
    const auto table = ComPortTable();
    sources.push_back(MakePortFolderWatch(PortFolders(table), table));
    return sources;
}

// An initializer list would copy its elements, which a unique_ptr forbids, so the vector is filled
// by a move.
std::vector<std::unique_ptr<TTtyEventSource>> One(std::unique_ptr<TTtyEventSource> source) {
    std::vector<std::unique_ptr<TTtyEventSource>> sources;
    sources.push_back(std::move(source));
    return sources;
}
}  // namespace

TDeviceWatcher::TDeviceWatcher(std::function<void()> onChange, int settleMs, QObject* parent)
    : TDeviceWatcher(SystemSources(), std::move(onChange), settleMs, parent) {}

TDeviceWatcher::TDeviceWatcher(std::unique_ptr<TTtyEventSource> source, std::function<void()> onChange,
                               int settleMs, QObject* parent)
    : TDeviceWatcher(One(std::move(source)), std::move(onChange), settleMs, parent) {}

TDeviceWatcher::TDeviceWatcher(std::vector<std::unique_ptr<TTtyEventSource>> sources, std::function<void()> onChange,
                               int settleMs, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), onChange_(std::move(onChange)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (onChange_) onChange_();
    });
    // A source without a descriptor gives no notices; the program still
    // works by hand.
    for (auto& source : sources_) {
        if (!source || source->Fd() < 0) continue;
        auto* notifier = new QSocketNotifier(source->Fd(), QSocketNotifier::Read, this);
        // The raw pointer stays good because sources_ is not changed after construction.
        TTtyEventSource* s = source.get();
        connect(notifier, &QSocketNotifier::activated, this, [this, s] { Drain(*s); });
        notifiers_.push_back(notifier);
    }
}

// Members are destroyed before QObject deletes its children, so without this loop the notifiers
// would outlive the sources whose descriptors they watch.
TDeviceWatcher::~TDeviceWatcher() {
    for (QSocketNotifier* n : notifiers_) delete n;
}

bool TDeviceWatcher::Watching() const { return !notifiers_.empty(); }

void TDeviceWatcher::Drain(TTtyEventSource& source) {
    // Consoles and other ttys without hardware are read and dropped; each
    // event that counts starts the quiet time anew.
    if (!source.Receive().empty()) settle_.start();
}

}  // namespace kx
