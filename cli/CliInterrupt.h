// Ctrl-C, SIGTERM and SIGHUP end a command cleanly wherever they come: a
// wait for the module ends at once, a transfer ends after the block under
// way, and the port is closed as usual on the way out (its claim released,
// its settings put back, what the module must still hear sent).
#pragma once

#include "app/MainForm.h"
#include "platform/HeadlessApplication.h"

#include <csignal>

namespace kx::cli {

// While it lives the three signals are caught instead of ending the
// program. A second one ends the program at once, as the user asks twice.
class TCliInterrupt {
public:
    explicit TCliInterrupt(THeadlessApplication& app);
    ~TCliInterrupt();
    TCliInterrupt(const TCliInterrupt&) = delete;
    TCliInterrupt& operator=(const TCliInterrupt&) = delete;

    // The form whose waits a signal ends and whose transfers it stops.
    void Attach(TMainForm& form);
    void Detach();

    bool Requested() const;
    // The first signal that came; 0 while none has.
    int Signal() const;
    // What a shell reports for the first signal: 128 + its number.
    int ExitCode() const;
    // True once a transfer's stop point acted on the signal, i.e. the
    // transfer did not run to its end.
    bool TransferStopped() const { return transferStopped_; }

    // While one lives, a signal lets the exchange under way finish (a
    // block and its answer, the stop command of a test) and stops the
    // transfer at its next stop point, instead of ending the wait.
    class TLetExchangesFinish {
    public:
        explicit TLetExchangesFinish(TCliInterrupt& owner);
        ~TLetExchangesFinish();
        TLetExchangesFinish(const TLetExchangesFinish&) = delete;
        TLetExchangesFinish& operator=(const TLetExchangesFinish&) = delete;

    private:
        TCliInterrupt& owner_;
    };

private:
    TDescriptorWait OnPipe();

    THeadlessApplication& app_;
    TMainForm* form_ = nullptr;
    int pipe_[2] = {-1, -1};
    int letFinish_ = 0;
    bool transferStopped_ = false;
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldHup_ {};
};

}  // namespace kx::cli
