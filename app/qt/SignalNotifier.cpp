/*
 * Carries signals over a non-blocking pipe, one byte each, from the handler to a callback run by
 * the event loop. The handler reaches the pipe through a static descriptor, so one notifier at a
 * time can be served.
 */
#include "SignalNotifier.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kx {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler can only reach static storage.
std::atomic<int> g_pipeWrite{-1};
std::atomic<int> g_seen{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int sig) {
    const int savedErrno = errno;
    // The count is shared by the three signals: SIGTERM after SIGINT is a second one. The raised
    // signal stays blocked until this handler returns, then takes its default action.
    if (g_seen.fetch_add(1) > 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    const unsigned char b = static_cast<unsigned char>(sig);
    if (const int fd = g_pipeWrite.load(); fd >= 0) {
        [[maybe_unused]] auto n = ::write(fd, &b, 1);
    }
    errno = savedErrno;
}

}  // namespace

TSignalNotifier::TSignalNotifier(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return;
    g_seen.store(0);
    g_pipeWrite.store(pipe_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Read(); });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // The system calls under way go on; the event loop hears of it.
    sa.sa_flags = SA_RESTART;
    // Installed last, once the pipe and its reader stand ready.
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
}

TSignalNotifier::~TSignalNotifier() {
    if (pipe_[0] < 0) return;
    // Handlers go before the pipe closes, lest one write to a closed descriptor.
    for (int sig : kSignals) std::signal(sig, SIG_DFL);
    g_pipeWrite.store(-1);
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TSignalNotifier::Read() {
    unsigned char buf[16];
    for (ssize_t n; (n = ::read(pipe_[0], buf, sizeof buf)) > 0;)
        for (ssize_t i = 0; i < n; ++i)
            if (onSignal_) onSignal_(buf[i]);
}

}  // namespace kx
