// The toolkit seam without a window: posted calls, timers and watched
// descriptors on the calling thread, dialogs answered from scripted
// answers. Used by kxvaze-cli and the tests.
#pragma once

#include "Application.h"

#include <atomic>
#include <deque>
#include <map>
#include <vector>

namespace kx {

class THeadlessApplication : public TApplication {
public:
    THeadlessApplication();
    ~THeadlessApplication() override;

    void ProcessMessages() override;
    void HandleMessage() override;
    void Wake() override;

    bool WatchDescriptor(int fd, std::function<TDescriptorWait()> onReady) override;
    void UnwatchDescriptor(int fd) override;
    void LookAtDescriptor(int fd) override;

    TimerId StartTimer(unsigned intervalMs, std::function<void()> onTimer) override;
    void StopTimer(TimerId id) override;

    int ShowMessage(const TMessageBox& box) override;
    // Answered from MessageAnswers, after the next of QuestionDelaysMs (none
    // left: at the next round of the loop) while messages are handled.
    TQuestionId AskMessage(const TMessageBox& box, std::function<void(int)> onAnswer) override;
    void DropQuestion(TQuestionId id) override;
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
    std::deque<int> MessageAnswers;                       // button index; empty: the default button
    std::deque<std::optional<std::string>> FileAnswers;   // empty: cancelled
    std::deque<unsigned> QuestionDelaysMs;                // how long the user thinks
    int OpenQuestions() const { return int(questions_.size()); }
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

    struct Watch {
        int fd;
        std::function<TDescriptorWait()> onReady;
        TDescriptorWait wait;
        long long dueNs;  // -1: no time-out
        unsigned serial;  // tells a watch from a later one of the same fd
        bool hungUp;      // not readable-watched again: every wait would end at once
        bool running;     // its watcher runs: a loop inside it leaves it alone
        bool registered;  // in the epoll set, waited on for readability
    };
    // Puts the watch into the epoll set or takes it out.
    void Register(Watch& w, bool want);
    // Waits (or, without wait, only looks) until a descriptor, a wake-up or
    // the next timer (dueMs, -1: none); runs the watchers whose wait is
    // over. Returns how many ran.
    int WaitForDescriptors(long long timerDueMs, bool wait);
    int RunReadyWatches(const std::vector<std::pair<unsigned, short>>& ready, long long nowNs);
    Watch* FindWatch(unsigned serial);

    std::vector<Watch> watches_;
    unsigned nextWatchSerial_ = 1;
    std::map<TimerId, Timer> timers_;
    std::map<TQuestionId, TimerId> questions_;  // open questions and their answer's timer
    TQuestionId nextQuestionId_ = 1;
    TimerId nextTimerId_ = 1;
    TCursor cursor_ = TCursor::crDefault;

    int wakeFd_ = -1;  // an eventfd: Wake() from any thread ends a wait
    int epollFd_ = -1;  // the wake-up and the watches waited on for readability
    std::atomic<bool> woken_{false};
};

}  // namespace kx
