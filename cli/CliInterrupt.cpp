#include "CliInterrupt.h"

#include <atomic>

namespace kx::cli {

namespace {
// A signal handler can only reach static storage.
std::atomic<int> g_signals{0};

void OnSignal(int sig) {
    if (g_signals.fetch_add(1) > 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}
}  // namespace

TCliInterrupt::TCliInterrupt(TMainForm& form) : form_(form) {
    g_signals.store(0);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // the waits go on until the block's answer
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
    form_.TransferStopRequested = [] { return g_signals.load() > 0; };
}

TCliInterrupt::~TCliInterrupt() {
    form_.TransferStopRequested = nullptr;
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
}

bool TCliInterrupt::Requested() const { return g_signals.load() > 0; }

}  // namespace kx::cli
