#include "HeadlessApplication.h"

#include <chrono>
#include <vector>

namespace kx {

THeadlessApplication::THeadlessApplication() = default;
THeadlessApplication::~THeadlessApplication() = default;

void THeadlessApplication::Wake() {
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        woken_ = true;
    }
    wakeCv_.notify_all();
}

TimerId THeadlessApplication::StartTimer(unsigned intervalMs, std::function<void()> onTimer) {
    TimerId id = nextTimerId_++;
    timers_[id] = Timer{intervalMs, NowMs() + intervalMs, std::move(onTimer)};
    return id;
}

void THeadlessApplication::StopTimer(TimerId id) { timers_.erase(id); }

long long THeadlessApplication::NextTimerDue() const {
    long long next = -1;
    for (const auto& [id, t] : timers_)
        if (next < 0 || t.due < next) next = t.due;
    return next;
}

int THeadlessApplication::RunDueTimers() {
    long long now = NowMs();
    std::vector<TimerId> due;
    for (const auto& [id, t] : timers_)
        if (t.due <= now) due.push_back(id);
    int fired = 0;
    for (TimerId id : due) {
        auto it = timers_.find(id);
        if (it == timers_.end()) continue;  // stopped by an earlier handler
        it->second.due = now + it->second.interval;
        auto fn = it->second.fn;  // the handler may stop or restart this timer
        fn();
        ++fired;
    }
    return fired;
}

void THeadlessApplication::ProcessMessages() {
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        woken_ = false;
    }
    RunPostedCalls();
    RunDueTimers();
}

void THeadlessApplication::HandleMessage() {
    for (;;) {
        if (RunPostedCalls() + RunDueTimers() > 0) return;
        std::unique_lock<std::mutex> lock(wakeMutex_);
        if (woken_) {
            woken_ = false;
            lock.unlock();
            RunPostedCalls();
            return;
        }
        long long next = NextTimerDue();
        if (next < 0) {
            wakeCv_.wait(lock, [&] { return woken_; });
        } else {
            long long wait = next - NowMs();
            if (wait > 0)
                wakeCv_.wait_for(lock, std::chrono::milliseconds(wait), [&] { return woken_; });
        }
    }
}

bool THeadlessApplication::RunUntil(const std::function<bool()>& pred, unsigned timeoutMs) {
    bool timedOut = false;
    TimerId guard = StartTimer(timeoutMs, [&] { timedOut = true; });
    while (!pred() && !timedOut) HandleMessage();
    StopTimer(guard);
    return pred();
}

void THeadlessApplication::RunFor(unsigned ms) {
    RunUntil([] { return false; }, ms);
}

int THeadlessApplication::ShowMessage(const TMessageBox& box) {
    Messages.push_back(box);
    if (OnMessageShown) OnMessageShown(box);
    if (MessageAnswers.empty()) return 0;
    int answer = MessageAnswers.front();
    MessageAnswers.pop_front();
    return answer;
}

std::optional<std::string> THeadlessApplication::OpenFile(const TFileDialog& dlg) {
    FileDialogs.push_back(dlg);
    if (FileAnswers.empty()) return std::nullopt;
    auto answer = FileAnswers.front();
    FileAnswers.pop_front();
    return answer;
}

std::optional<std::string> THeadlessApplication::SaveFile(const TFileDialog& dlg) {
    return OpenFile(dlg);
}

}  // namespace kx
