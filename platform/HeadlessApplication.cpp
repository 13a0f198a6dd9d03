/*
 * Runs an event loop without a screen and answers dialogs from queues that the caller fills.
 * HandleMessage runs posted calls and due timers, then sleeps in WaitForDescriptors until a
 * descriptor is ready, a deadline passes or Wake writes to the eventfd. Handlers may add or remove
 * timers and watches while they run, so the loops collect ids or serials first and look each entry
 * up again before using it. A question is a timer too, so its answer arrives only while messages
 * are handled.
 */
#include "HeadlessApplication.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kx {

namespace {
// The wake-up's key among the registered descriptors; watches use their serial.
constexpr std::uint64_t kWakeKey = 0;
}  // namespace

// An epoll set keeps its registrations between waits: a wait costs one call
// that does not register and unregister every descriptor as poll does.
THeadlessApplication::THeadlessApplication()
    : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), epollFd_(::epoll_create1(EPOLL_CLOEXEC)) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeKey;
    // A set without the eventfd could not be woken, so it is given up, and WaitForDescriptors then
    // uses ppoll on the eventfd alone.
    if (wakeFd_ >= 0 && epollFd_ >= 0 && ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) {
        ::close(epollFd_);
        epollFd_ = -1;
    }
}

THeadlessApplication::~THeadlessApplication() {
    if (epollFd_ >= 0) ::close(epollFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Calls the kernel only when the wanted state differs. A removal counts as done even if it fails,
// as it does when the descriptor is already closed.
void THeadlessApplication::Register(Watch& w, bool want) {
    if (w.registered == want) return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = w.serial;
    // A refused registration is retried at the next wait.
    if (::epoll_ctl(epollFd_, want ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, w.fd, &ev) == 0 || !want) w.registered = want;
}

void THeadlessApplication::Wake() {
    // The eventfd stays readable until it is read, so a wake that falls between HandleMessage's
    // look at this flag and its wait still ends that wait.
    woken_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

bool THeadlessApplication::WatchDescriptor(int fd, std::function<TDescriptorWait()> onReady) {
    if (wakeFd_ < 0 || epollFd_ < 0 || fd < 0) return false;
    // A watcher's waits end within a fraction of a character, not the
    // kernel's default 50 microseconds late.
    ::prctl(PR_SET_TIMERSLACK, 1000UL);
    // A descriptor has one watch at most. The new one gets a fresh serial, so a result gathered
    // for the old one cannot reach it.
    UnwatchDescriptor(fd);
    watches_.push_back(Watch{fd, std::move(onReady), TDescriptorWait{}, -1, nextWatchSerial_++, false, false, false});
    return true;
}

void THeadlessApplication::UnwatchDescriptor(int fd) {
    for (Watch& w : watches_)
        if (w.fd == fd) Register(w, false);
    std::erase_if(watches_, [fd](const Watch& w) { return w.fd == fd; });
}

void THeadlessApplication::LookAtDescriptor(int fd) {
    // 0 is a time already past, while -1 would mean no due time.
    for (Watch& w : watches_)
        if (w.fd == fd) w.dueNs = 0;
}

THeadlessApplication::Watch* THeadlessApplication::FindWatch(unsigned serial) {
    for (Watch& w : watches_)
        if (w.serial == serial) return &w;
    return nullptr;
}

int THeadlessApplication::RunReadyWatches(const std::vector<std::pair<unsigned, short>>& polled, long long nowNs) {
    // Gathered before any handler runs, because a handler that changes watches_ would upset a loop
    // over it.
    std::vector<std::pair<unsigned, short>> ready;
    for (const Watch& w : watches_) {
        // A handler may itself handle messages; its own watch must not be entered a second time
        // meanwhile.
        if (w.running) continue;
        short revents = 0;
        for (const auto& [serial, ev] : polled)
            if (serial == w.serial) revents = ev;
        if (revents != 0 || (w.dueNs >= 0 && nowNs >= w.dueNs)) ready.emplace_back(w.serial, revents);
    }
    int ran = 0;
    for (const auto& [serial, revents] : ready) {
        Watch* w = FindWatch(serial);
        if (!w) continue;  // an earlier watcher ended it
        auto fn = w->onReady;  // the watcher may end or replace its watch
        w->running = true;
        const TDescriptorWait next = fn();
        ++ran;
        // The old pointer may dangle by now: the handler can have grown or shrunk watches_.
        w = FindWatch(serial);
        if (!w) continue;
        w->running = false;
        w->wait = next;
        // Counted from the handler's end, not its start: an AfterNs of 5000000 is due 5 ms after
        // it returned.
        w->dueNs = next.AfterNs >= 0 ? TApplication::NowNs() + next.AfterNs : -1;
        // A hung-up watch is no longer registered, but its due time can still run it.
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) w->hungUp = true;
    }
    return ran;
}

int THeadlessApplication::WaitForDescriptors(long long timerDueMs, bool wait) {
    long long timeoutNs = wait ? -1 : 0;
    const long long nowNs = TApplication::NowNs();
    // -1 stands for no limit, so the first deadline replaces it and later ones can only shorten
    // it. Without waiting it starts at 0 and stays there.
    const auto sooner = [&](long long ns) { timeoutNs = timeoutNs < 0 ? ns : std::min(timeoutNs, ns); };
    // A timer due at 1500 when the clock shows 1480 gives 20 ms, or 20000000 ns; an overdue one
    // gives 0.
    if (timerDueMs >= 0) sooner(std::max(0LL, (timerDueMs - NowMs()) * 1000000));
    for (Watch& w : watches_) {
        // A running watcher's loop leaves it alone; a hung-up descriptor
        // would end every wait at once.
        Register(w, !w.running && w.wait.Readable && !w.hungUp);
        if (!w.running && w.dueNs >= 0) sooner(std::max(0LL, w.dueNs - nowNs));
    }
    const timespec ts{time_t(timeoutNs / 1000000000), long(timeoutNs % 1000000000)};
    // Ready descriptors beyond eight are not lost: the set is level-triggered and reports them at
    // a later wait.
    std::array<epoll_event, 8> events{};
    int r = 0;
    if (epollFd_ >= 0) {
        r = ::epoll_pwait2(epollFd_, events.data(), int(events.size()), timeoutNs < 0 ? nullptr : &ts, nullptr);
    } else {
        pollfd p{wakeFd_, POLLIN, 0};
        r = ::ppoll(&p, wakeFd_ >= 0 ? 1 : 0, timeoutNs < 0 ? nullptr : &ts, nullptr);
        // Only the eventfd is polled here, so a result can only be the wake-up.
        events[0].data.u64 = kWakeKey;
        events[0].events = std::uint32_t(p.revents);
    }
    std::vector<std::pair<unsigned, short>> polled;
    for (int i = 0; i < r; ++i) {
        if (events[std::size_t(i)].data.u64 == kWakeKey) {
            // Reading sets the counter back to 0; otherwise every later wait would end at once.
            std::uint64_t count = 0;
            [[maybe_unused]] auto n = ::read(wakeFd_, &count, sizeof count);
        } else {
            polled.emplace_back(unsigned(events[std::size_t(i)].data.u64), short(events[std::size_t(i)].events));
        }
    }
    return RunReadyWatches(polled, TApplication::NowNs());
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
        // Set before the handler runs, so messages handled inside it do not fire the timer again
        // at once. Missed periods are dropped: with interval 100, due 1000 and now 1350, it fires
        // once and is next due at 1450.
        it->second.due = now + it->second.interval;
        auto fn = it->second.fn;  // the handler may stop or restart this timer
        fn();
        ++fired;
    }
    return fired;
}

void THeadlessApplication::ProcessMessages() {
    woken_ = false;
    RunPostedCalls();
    RunDueTimers();
    // Without waiting: what the watched descriptors hold now.
    if (!watches_.empty()) WaitForDescriptors(-1, false);
}

void THeadlessApplication::HandleMessage() {
    for (;;) {
        if (RunPostedCalls() + RunDueTimers() > 0) return;
        // A wake counts as something handled even if no call was waiting.
        if (woken_.exchange(false)) {
            RunPostedCalls();
            return;
        }
        // A wait ended by a timer or the eventfd returns 0 here, and the next round deals with its
        // cause.
        if (WaitForDescriptors(NextTimerDue(), true) > 0) return;
    }
}

bool THeadlessApplication::RunUntil(const std::function<bool()>& pred, unsigned timeoutMs) {
    bool timedOut = false;
    // The guard also ends a HandleMessage that would otherwise block for ever. It refers to a
    // local variable, so it must be stopped before returning.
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
    // Nobody answers: Enter takes the default button.
    if (MessageAnswers.empty()) return box.DefaultButton >= 0 ? box.DefaultButton : 0;
    int answer = MessageAnswers.front();
    MessageAnswers.pop_front();
    return answer;
}

THeadlessApplication::TQuestionId THeadlessApplication::AskMessage(const TMessageBox& box,
                                                                   std::function<void(int)> onAnswer) {
    Messages.push_back(box);
    if (OnMessageShown) OnMessageShown(box);
    int answer = box.DefaultButton >= 0 ? box.DefaultButton : 0;
    if (!MessageAnswers.empty()) {
        answer = MessageAnswers.front();
        MessageAnswers.pop_front();
    }
    unsigned delay = 0;
    if (!QuestionDelaysMs.empty()) {
        delay = QuestionDelaysMs.front();
        QuestionDelaysMs.pop_front();
    }
    const TQuestionId id = nextQuestionId_++;
    // Even with a delay of 0 the answer comes from a later round of the loop, after the caller has
    // the id.
    questions_[id] = StartTimer(delay, [this, id, answer, fn = std::move(onAnswer)] {
        auto it = questions_.find(id);
        if (it == questions_.end()) return;
        // Timers repeat, so this one is stopped at its first firing. That destroys the stored
        // function, but RunDueTimers runs a copy, which keeps fn and answer alive.
        StopTimer(it->second);
        // Erased before the answer is given, so a DropQuestion from within fn finds nothing to do.
        questions_.erase(it);
        fn(answer);
    });
    return id;
}

void THeadlessApplication::DropQuestion(TQuestionId id) {
    auto it = questions_.find(id);
    if (it == questions_.end()) return;
    StopTimer(it->second);
    questions_.erase(it);
}

std::optional<std::string> THeadlessApplication::OpenFile(const TFileDialog& dlg) {
    FileDialogs.push_back(dlg);
    // With no answer queued the dialog counts as cancelled.
    if (FileAnswers.empty()) return std::nullopt;
    auto answer = FileAnswers.front();
    FileAnswers.pop_front();
    return answer;
}

std::optional<std::string> THeadlessApplication::SaveFile(const TFileDialog& dlg) {
    // Both kinds of dialog share one record and one queue, so answers must be queued in the order
    // the dialogs open.
    return OpenFile(dlg);
}

}  // namespace kx
