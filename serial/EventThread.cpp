// TEventThread: waits for events of the open port and raises the
// component's events on the user-interface thread, one at a time.
#include "Quorlan_Serial2.h"

#include "PosixPort.h"
#include "ReceiveWatch.h"
#include "platform/Application.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kx {

namespace {
constexpr int kIdlePauseMs = 100;      // port closed, or the device hung up
constexpr int kLinePollMs = 50;        // modem lines are read each round
constexpr int kQueueWatchMs = 10;      // waiting for "queue empty" or new bytes

void DrainPipe(int fd) {
    char buf[64];
    while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
    }
}

// Sleeps up to ms, ended early by a wake-up.
void Pause(int wakeFd, int ms) {
    pollfd p{wakeFd, POLLIN, 0};
    ::poll(&p, 1, ms);
    DrainPipe(wakeFd);
}
}  // namespace

// What the thread keeps about the current open of the port.
struct TEventThread::RoundState {
    unsigned generation = 0;
    bool started = false;
    bool hungUp = false;
    bool linesReadable = false;
    TModemStatus lines;
    bool breaksCounted = false;
    unsigned breaks = 0;
    TReceiveWatch rx;
};

TEventThread::TEventThread(TSerial& serial) : serial_(serial), state_(std::make_unique<RoundState>()) {}

TEventThread::~TEventThread() { Terminate(); }

void TEventThread::Resume() {
    if (thread_.joinable() || terminated_) return;
    thread_ = std::thread([this] { Execute(); });
}

void TEventThread::Terminate() {
    terminated_ = true;
    if (!thread_.joinable()) return;
    TApplication& app = serial_.app_;
    app.CancelSynchronize(&serial_);  // releases a hand-over in progress
    serial_.WakeEventThread();
    thread_.join();
    app.ForgetOwner(&serial_);
}

void TEventThread::Execute() {
    // Sleeps through a message end within a fraction of a character.
    ::prctl(PR_SET_TIMERSLACK, 1000UL);
    while (!terminated_) {
        if (!serial_.active_) {
            serial_.inWait_ = false;
            Pause(serial_.wakeRead_, kIdlePauseMs);
            continue;
        }
        WaitRound();
    }
}


void TEventThread::WaitRound() {
    TSerial& s = serial_;
    RoundState& st = *state_;

    bool cts = false, dsr = false, rlsd = false, txEmpty = false, brk = false, ring = false, rx = false;
    bool hangUp = false;
    long long rxQueued = -1;  // counted; -1 where the queue cannot be counted
    TModemStatus lines;
    int waitError = 0;
    unsigned gen = 0;
    {
        std::unique_lock<std::mutex> lock(s.fdMutex_);
        if (!s.active_ || s.closing_ || s.fd_ < 0) return;
        gen = s.generation_;
        const int fd = s.fd_;
        if (!st.started || st.generation != gen) {
            st = RoundState{};
            st.generation = gen;
            st.started = true;
            st.linesReadable = PortModemStatus(fd, st.lines) == 0;
            st.breaksCounted = PortBreakCount(fd, st.breaks) == 0;
            std::size_t q = 0;
            st.rx.Reset(PortInQueue(fd, q) == 0);
        }
        if (st.hungUp) {
            // An unplugged adapter stays hung up; do not spin on it.
            lock.unlock();
            Pause(s.wakeRead_, kIdlePauseMs);
            return;
        }

        bool txPending;
        {
            std::lock_guard<std::mutex> tx(s.txMutex_);
            txPending = !s.txBacklog_.empty();
        }
        // Where the user-interface thread waits on the port itself, it also
        // takes the received bytes.
        const bool rxHere = !s.directRx_;
        pollfd p[2] = {{fd, 0, 0}, {s.wakeRead_, POLLIN, 0}};
        // Bytes left unread would end every poll at once: watch the count.
        if (rxHere && st.rx.WantsReadable()) p[0].events |= POLLIN;
        if (txPending) p[0].events |= POLLOUT;
        long long timeoutNs = -1;
        const auto sooner = [&](long long ns) {
            if (ns >= 0) timeoutNs = timeoutNs < 0 ? ns : std::min(timeoutNs, ns);
        };
        if (st.linesReadable || st.breaksCounted) sooner(kLinePollMs * kMs);
        if (s.txWatch_) sooner(kQueueWatchMs * kMs);
        if (rxHere) sooner(st.rx.TakeNextLookNs());

        s.inWait_ = true;
        const timespec ts{time_t(timeoutNs / 1000000000), long(timeoutNs % 1000000000)};
        int r = ::ppoll(p, 2, timeoutNs < 0 ? nullptr : &ts, nullptr);
        if (r < 0 && errno != EINTR) waitError = errno;
        s.inWait_ = false;
        if (r > 0 && (p[1].revents & POLLIN)) DrainPipe(s.wakeRead_);

        // Closing: the events of this wait are dropped.
        if (s.closing_ || !s.active_ || s.generation_ != gen || terminated_) return;

        if (r > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            hangUp = !st.hungUp;
            st.hungUp = true;
            waitError = EIO;
        }
        if (!st.hungUp) {
            if (r > 0 && (p[0].revents & POLLOUT)) {
                std::lock_guard<std::mutex> tx(s.txMutex_);
                if (s.FlushTxBacklog() != 0) s.txBacklog_.clear();
            }
            if (st.linesReadable && PortModemStatus(fd, lines) == 0) {
                cts = lines.Cts != st.lines.Cts;
                dsr = lines.Dsr != st.lines.Dsr;
                rlsd = lines.Rlsd != st.lines.Rlsd;
                ring = lines.Ring && !st.lines.Ring;
                st.lines = lines;
            }
            unsigned breaks = 0;
            if (st.breaksCounted && PortBreakCount(fd, breaks) == 0) {
                brk = breaks != st.breaks;
                st.breaks = breaks;
            }
            if (s.txWatch_) {
                bool backlogEmpty;
                {
                    std::lock_guard<std::mutex> tx(s.txMutex_);
                    backlogEmpty = s.txBacklog_.empty();
                }
                TQueueStatus q;
                if (backlogEmpty && PortQueueStatus(fd, q) == 0 && q.cbOutQue == 0) {
                    s.txWatch_ = false;
                    txEmpty = true;
                }
            }
            if (rxHere) {
                // Taken first: a read in between can only make an extra
                // event, never hide new bytes.
                const std::uint64_t taken = s.rxTaken_;
                std::size_t queued = 0;
                if (st.rx.Countable() && st.rx.HandsOverWhenReadable(s.rxWanted_)) {
                    rx = r > 0 && (p[0].revents & POLLIN);
                    rxQueued = TSerial::kUntilShortRead;
                } else if (st.rx.Countable() && PortInQueue(fd, queued) == 0) {
                    rx = st.rx.Look(queued, taken, s.rxWanted_, s.charNs_, TApplication::NowNs());
                    rxQueued = static_cast<long long>(queued);
                } else {
                    rx = r > 0 && (p[0].revents & POLLIN);
                }
            }
        }
    }

    if (waitError) s.RaiseOnUiThread(gen, [&] { s.ReportLastError(waitError); });
    if (hangUp) s.RaiseOnUiThread(gen, [&] { if (s.OnHangUp) s.OnHangUp(&s); });
    if (cts) {
        s.ctsState_ = lines.Cts;
        s.RaiseOnUiThread(gen, [&] { if (s.OnSignalChange) s.OnSignalChange(&s, miCTS, lines.Cts); });
    }
    if (dsr) {
        s.dsrState_ = lines.Dsr;
        s.RaiseOnUiThread(gen, [&] { if (s.OnSignalChange) s.OnSignalChange(&s, miDSR, lines.Dsr); });
    }
    if (rlsd) {
        s.rlsdState_ = lines.Rlsd;
        s.RaiseOnUiThread(gen, [&] { if (s.OnSignalChange) s.OnSignalChange(&s, miRLSD, lines.Rlsd); });
    }
    if (txEmpty) s.RaiseOnUiThread(gen, [&] { if (s.OnTxEmpty) s.OnTxEmpty(&s); });
    if (brk) s.RaiseOnUiThread(gen, [&] { if (s.OnBreak) s.OnBreak(&s); });
    if (ring) s.RaiseOnUiThread(gen, [&] { if (s.OnRing) s.OnRing(&s); });
    if (rx) {
        THandOverLeft left;
        s.RaiseOnUiThread(gen, [&] { left = s.HandOverCounted(gen, rxQueued); });
        AfterRxEvent(gen, left, rxQueued == TSerial::kUntilShortRead);
    }
}

// The handler has usually emptied the queue: wait for the next byte rather
// than count the queue every few milliseconds, which would hold back the end
// of every reply that trickles in.
void TEventThread::AfterRxEvent(unsigned gen, const THandOverLeft& left, bool uncounted) {
    TSerial& s = serial_;
    RoundState& st = *state_;
    std::lock_guard<std::mutex> lock(s.fdMutex_);
    if (!s.active_ || s.closing_ || s.fd_ < 0 || s.generation_ != gen || !st.rx.Countable()) return;
    // The handler took every byte there was: what is there now is new.
    std::size_t queued = 0;
    if (left.Drained)
        st.rx.HandedOver(0);
    else if (uncounted) {
        if (left.Counted) st.rx.HandedOverAt(left.Queued, left.Taken);
    } else if (PortInQueue(s.fd_, queued) == 0)
        st.rx.HandedOver(queued);
}

}  // namespace kx
