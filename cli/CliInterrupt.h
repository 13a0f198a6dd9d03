// Ctrl-C during a transfer: the transfer ends after the block under way,
// so the module never gets half a block.
#pragma once

#include "app/MainForm.h"

#include <csignal>

namespace kx::cli {

// While it lives, SIGINT and SIGTERM are caught instead of ending the
// program, and the form's transfers stop between blocks once one came.
// A second Ctrl-C ends the program at once, as the user asks twice.
class TCliInterrupt {
public:
    explicit TCliInterrupt(TMainForm& form);
    ~TCliInterrupt();
    TCliInterrupt(const TCliInterrupt&) = delete;
    TCliInterrupt& operator=(const TCliInterrupt&) = delete;

    bool Requested() const;

private:
    TMainForm& form_;
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

}  // namespace kx::cli
