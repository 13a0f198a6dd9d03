// SIGINT, SIGTERM and SIGHUP brought into the Qt event loop: the handler
// only writes the signal's number to a pipe; a socket notifier reads it
// there and hands it on, where any work may be done.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kx {

// While it lives the three signals are caught. A second one ends the
// program at once, as a user who asks twice means.
class TSignalNotifier {
public:
    explicit TSignalNotifier(std::function<void(int sig)> onSignal);
    ~TSignalNotifier();
    TSignalNotifier(const TSignalNotifier&) = delete;
    TSignalNotifier& operator=(const TSignalNotifier&) = delete;

private:
    void Read();

    std::function<void(int)> onSignal_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kx
