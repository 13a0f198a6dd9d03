#include "CliInterrupt.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kx::cli {

namespace {
// A signal handler can only reach static storage.
std::atomic<int> g_signals{0};
std::atomic<int> g_first{0};
std::atomic<int> g_pipeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// A wait ends on a wake-up, not on a flag it never looks at: the handler
// also writes to a pipe the event loop watches.
void OnSignal(int sig) {
    const int savedErrno = errno;
    if (g_signals.fetch_add(1) > 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    int none = 0;
    g_first.compare_exchange_strong(none, sig);
    const char b = 1;
    if (const int fd = g_pipeWrite.load(); fd >= 0) {
        [[maybe_unused]] auto n = ::write(fd, &b, 1);
    }
    errno = savedErrno;
}

// After a signal, a wait that starts later ends too: the watch looks again
// this often until the program has wound down.
constexpr long long kEndWaitsEveryNs = 1'000'000;
}  // namespace

TCliInterrupt::TCliInterrupt(THeadlessApplication& app) : app_(app) {
    g_signals.store(0);
    g_first.store(0);
    if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) == 0) {
        g_pipeWrite.store(pipe_[1]);
        app_.WatchDescriptor(pipe_[0], [this] { return OnPipe(); });
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // The system calls under way go on; the waits end through the pipe.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
    sigaction(SIGHUP, &sa, &oldHup_);
}

TCliInterrupt::~TCliInterrupt() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
    Detach();
    g_pipeWrite.store(-1);
    if (pipe_[0] >= 0) {
        app_.UnwatchDescriptor(pipe_[0]);
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
}

void TCliInterrupt::Attach(TMainForm& form) {
    form_ = &form;
    form.TransferStopRequested = [this] {
        if (g_signals.load() == 0) return false;
        transferStopped_ = true;
        return true;
    };
    // A signal that came before is for this form too.
    if (Requested() && pipe_[0] >= 0) app_.LookAtDescriptor(pipe_[0]);
}

void TCliInterrupt::Detach() {
    if (form_) form_->TransferStopRequested = nullptr;
    form_ = nullptr;
}

bool TCliInterrupt::Requested() const { return g_signals.load() > 0; }

int TCliInterrupt::Signal() const { return g_first.load(); }

int TCliInterrupt::ExitCode() const { return 128 + (Signal() != 0 ? Signal() : SIGINT); }

TDescriptorWait TCliInterrupt::OnPipe() {
    char buf[16];
    while (::read(pipe_[0], buf, sizeof buf) > 0) {
    }
    if (!Requested() || !form_ || letFinish_ > 0) return {true, -1};
    // Ends the wait under way as a time-out would, and every later one.
    form_->TimeoutFlag = true;
    return {false, kEndWaitsEveryNs};
}

TCliInterrupt::TLetExchangesFinish::TLetExchangesFinish(TCliInterrupt& owner) : owner_(owner) {
    ++owner_.letFinish_;
}

TCliInterrupt::TLetExchangesFinish::~TLetExchangesFinish() {
    if (--owner_.letFinish_ == 0 && owner_.pipe_[0] >= 0) owner_.app_.LookAtDescriptor(owner_.pipe_[0]);
}

}  // namespace kx::cli
