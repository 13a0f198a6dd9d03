// The toolkit seam without a window: posted calls and timers on the calling
// thread, dialogs answered from scripted answers. Used by kxvaze-cli and the
// tests.
#pragma once

#include "Application.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace kx {

class THeadlessApplication : public TApplication {
public:
    THeadlessApplication();
    ~THeadlessApplication() override;

    void ProcessMessages() override;
    void HandleMessage() override;
    void Wake() override;

    TimerId StartTimer(unsigned intervalMs, std::function<void()> onTimer) override;
    void StopTimer(TimerId id) override;

    int ShowMessage(const TMessageBox& box) override;
    std::optional<std::string> OpenFile(const TFileDialog& dlg) override;
    std::optional<std::string> SaveFile(const TFileDialog& dlg) override;

    void SetCursor(TCursor cursor) override { cursor_ = cursor; }
    TCursor Cursor() const { return cursor_; }

    // Handles messages until pred() is true or timeoutMs has passed; returns
    // pred()'s last value.
    bool RunUntil(const std::function<bool()>& pred, unsigned timeoutMs);
    // Handles messages for about ms milliseconds.
    void RunFor(unsigned ms);

    // What the dialogs showed, in order, and the answers they take.
    std::vector<TMessageBox> Messages;
    std::vector<TFileDialog> FileDialogs;
    std::deque<int> MessageAnswers;                       // button index; empty: 0
    std::deque<std::optional<std::string>> FileAnswers;   // empty: cancelled
    // Called for every message box, e.g. to print it.
    std::function<void(const TMessageBox&)> OnMessageShown;

private:
    struct Timer {
        unsigned interval;
        long long due;
        std::function<void()> fn;
    };
    // Runs the timers that are due; returns how many fired.
    int RunDueTimers();
    long long NextTimerDue() const;  // -1: none

    std::map<TimerId, Timer> timers_;
    TimerId nextTimerId_ = 1;
    TCursor cursor_ = TCursor::crDefault;

    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
    bool woken_ = false;
};

}  // namespace kx
