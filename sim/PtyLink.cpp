#include "sim/PtyLink.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace kx {
namespace {

// 57600 baud, 8N1: ten bits a byte.
constexpr long long kByteTimeNs = 10'000'000'000LL / 57600;
constexpr long long kOnTimeStretchUs = 300;

long long NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TPtyLink::TPtyLink(const SimOptions& options) : opt_(options), module_(options) {}

TPtyLink::~TPtyLink() {
    FlushRxTrace();
    CloseTerminal();
    if (trace_) std::fclose(trace_);
}

std::string TPtyLink::Open() {
    if (!opt_.TracePath.empty()) {
        trace_ = std::fopen(opt_.TracePath.c_str(), "w");
        if (!trace_) return "cannot write trace file " + opt_.TracePath + ": " + std::strerror(errno);
    }
    return OpenTerminal();
}

std::string TPtyLink::OpenTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0) return std::string("posix_openpt: ") + std::strerror(errno);
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return std::string("unlockpt: ") + std::strerror(errno);
    const char* name = ptsname(master_);
    if (!name) return std::string("ptsname: ") + std::strerror(errno);
    path_ = name;
    // Raw on the line from the start, so that nothing is echoed or changed
    // before the PC sets its own mode.
    int slave = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave >= 0) {
        termios t{};
        if (tcgetattr(slave, &t) == 0) {
            cfmakeraw(&t);
            cfsetspeed(&t, B57600);
            tcsetattr(slave, TCSANOW, &t);
        }
        slave_ = slave;
        WatchPeers();
    }
    if (!opt_.LinkPath.empty()) {
        ::unlink(opt_.LinkPath.c_str());
        if (::symlink(path_.c_str(), opt_.LinkPath.c_str()) != 0)
            return "cannot make link " + opt_.LinkPath + ": " + std::strerror(errno);
    }
    return "";
}

void TPtyLink::CloseTerminal() {
    if (!opt_.LinkPath.empty()) ::unlink(opt_.LinkPath.c_str());
    if (notify_ >= 0) ::close(notify_);
    notify_ = -1;
    peers_ = 0;
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void TPtyLink::WatchPeers() {
    notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_ >= 0 && ::inotify_add_watch(notify_, path_.c_str(), IN_OPEN | IN_CLOSE) >= 0) return;
    // Without the watch a close could not be seen: the terminal is not held.
    if (notify_ >= 0) ::close(notify_);
    notify_ = -1;
    ::close(slave_);
    slave_ = -1;
}

void TPtyLink::TakePeerEvents() {
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(notify_, buf, sizeof buf)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            peerEvents_.push_back(e->mask);
        }
}

bool TPtyLink::OpenedSince() const {
    return std::any_of(peerEvents_.begin(), peerEvents_.end(), [](std::uint32_t m) { return (m & IN_OPEN) != 0; });
}

void TPtyLink::ReadPeerEvents() {
    TakePeerEvents();
    while (!peerEvents_.empty()) {
        const std::uint32_t m = peerEvents_.front();
        peerEvents_.pop_front();
        if (m & IN_OPEN) ++peers_;
        if (!(m & IN_CLOSE) || peers_ == 0 || --peers_ > 0) continue;
        PeerGone();
    }
}

void TPtyLink::PeerGone() {
    // What the PC wrote before it closed is the module's still. The line is
    // read before looking once more for a program that opened since: bytes
    // read after such an open may be that program's, and then they are its
    // first command, heard after the module forgot the old exchange.
    std::vector<std::uint8_t> left;
    std::uint8_t buf[4096];
    if (!OpenedSince())
        for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) left.insert(left.end(), buf, buf + n);
    TakePeerEvents();
    const bool reopened = OpenedSince();
    if (!reopened && !left.empty()) Received(left.data(), left.size(), NowUs());
    FlushRxTrace();
    pending_.clear();
    module_.Reset();
    // A program that died cannot end its exclusive claim; a real device
    // forgets it on the last close. A program that opened since owns it.
    int exclusive = 0;
    if (!reopened && ::ioctl(slave_, TIOCGEXCL, &exclusive) == 0 && exclusive) ::ioctl(slave_, TIOCNXCL);
    if (trace_) {
        std::fputs(exclusive ? "CLOSED CLAIM-ENDED\n" : "CLOSED\n", trace_);
        std::fflush(trace_);
    }
    if (reopened && !left.empty()) Received(left.data(), left.size(), NowUs());
}

void TPtyLink::TraceLine(const char* dir, const std::uint8_t* data, std::size_t n) {
    if (!trace_ || n == 0) return;
    // One write a line: a 16 MiB transfer's trace is 48 MiB of text.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line(dir);
    line.reserve(line.size() + 3 * n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        line.push_back(' ');
        line.push_back(kHex[data[i] >> 4]);
        line.push_back(kHex[data[i] & 15]);
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), trace_);
    std::fflush(trace_);
}

void TPtyLink::FlushRxTrace() {
    TraceLine("RX", rxTrace_.data(), rxTrace_.size());
    rxTrace_.clear();
}

void TPtyLink::Received(const std::uint8_t* data, std::size_t n, long long nowUs) {
    for (std::size_t i = 0; i < n; ++i) {
        long long arrivedUs = nowUs;
        if (opt_.Paced) {
            rxClockNs_ = std::max(rxClockNs_, nowUs * 1000) + kByteTimeNs;
            arrivedUs = rxClockNs_ / 1000;
        }
        rxTrace_.push_back(data[i]);
        SimOutput out;
        module_.Receive(data[i], out);
        long long afterUs = arrivedUs;
        for (auto& r : out.Replies) {
            FlushRxTrace();
            TraceLine("TX", r.Bytes.data(), r.Bytes.size());
            afterUs += r.DelayMs * 1000LL;
            if (!opt_.Paced) {
                pending_.push_back(Pending{afterUs, std::move(r.Bytes)});
                continue;
            }
            // Each byte reaches the PC once its own time on the line is over,
            // as it would from a real line, not the whole reply at its end.
            txClockNs_ = std::max(txClockNs_, afterUs * 1000);
            for (const std::uint8_t byte : r.Bytes) {
                txClockNs_ += kByteTimeNs;
                pending_.push_back(Pending{txClockNs_ / 1000, {byte}, false});
            }
            if (!r.Bytes.empty()) pending_.back().endsReply = true;
            afterUs = txClockNs_ / 1000;
        }
        if (out.HangUpAfterMs >= 0) hangUpAtUs_ = arrivedUs + out.HangUpAfterMs * 1000LL;
        if (out.HangUp) {
            HangUpNow();
            return;
        }
    }
}

void TPtyLink::HangUpNow() {
    FlushRxTrace();
    if (trace_) { std::fputs("HANGUP\n", trace_); std::fflush(trace_); }
    hangUp_ = true;
}

void TPtyLink::WriteAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    int idle = 0;
    while (done < bytes.size() && master_ >= 0) {
        const ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += std::size_t(w);
            idle = 0;
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN) return;  // no one on the line: the reply is lost
        pollfd p{master_, POLLOUT, 0};
        if (::poll(&p, 1, 100) <= 0 && ++idle > 50) return;
    }
}

void TPtyLink::WriteDue(long long nowUs) {
    std::vector<std::uint8_t> due;
    while (!pending_.empty() && pending_.front().dueUs <= nowUs) {
        due.insert(due.end(), pending_.front().bytes.begin(), pending_.front().bytes.end());
        pending_.pop_front();
    }
    if (!due.empty()) WriteAll(due);
}

void TPtyLink::Pace() {
    opt_.Paced = true;
    // Replies go out on time to the microsecond, not to the next
    // millisecond plus the kernel's default slack.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

int TPtyLink::Run(const std::atomic<bool>& stop, void (*onNewPath)(const std::string&), std::atomic<bool>* paceNow) {
    std::uint8_t buf[4096];
    lastRxUs_ = NowUs();
    if (opt_.Paced) Pace();
    while (!stop.load()) {
        if (paceNow && paceNow->exchange(false)) Pace();
        if (hangUp_) {
            pending_.clear();
            CloseTerminal();
            module_.Reset();
            if (opt_.LinkPath.empty()) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(opt_.ReplugMs));
            hangUp_ = false;
            const std::string err = OpenTerminal();
            if (!err.empty()) return 1;
            if (onNewPath) onNewPath(path_);
        }
        long long now = NowUs();
        WriteDue(now);
        if (hangUpAtUs_ >= 0 && now >= hangUpAtUs_) {
            hangUpAtUs_ = -1;
            HangUpNow();
            continue;
        }
        long long timeoutUs = 200'000;
        if (hangUpAtUs_ >= 0) timeoutUs = std::clamp<long long>(hangUpAtUs_ - now, 0, timeoutUs);
        if (!pending_.empty()) {
            long long left = pending_.front().dueUs - now;
            if (opt_.Paced && pending_.front().endsReply) {
                // A timer wakes a sleeping process a few hundred microseconds
                // late; the end of a reply, which the PC waits for, is kept
                // on time by waiting its last stretch awake.
                if (left <= kOnTimeStretchUs) {
                    while (NowUs() < pending_.front().dueUs) {
                    }
                    continue;
                }
                left -= kOnTimeStretchUs;
            }
            timeoutUs = std::clamp<long long>(left, 0, timeoutUs);
        }
        if (module_.Muted()) timeoutUs = std::min(timeoutUs, opt_.MuteRecoveryMs * 1000LL);
        const timespec ts{time_t(timeoutUs / 1'000'000), long(timeoutUs % 1'000'000) * 1000};
        pollfd polled[2] = {{master_, POLLIN, 0}, {notify_, POLLIN, 0}};
        const int rc = ::ppoll(polled, notify_ >= 0 ? 2 : 1, &ts, nullptr);
        const pollfd& p = polled[0];
        now = NowUs();
        if (rc < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (rc > 0 && (polled[1].revents & POLLIN)) {
            ReadPeerEvents();
            if (hangUp_) continue;
        }
        const long long quietUs = now - lastRxUs_;
        if ((module_.Muted() && quietUs >= opt_.MuteRecoveryMs * 1000LL) ||
            (module_.Busy() && !module_.AtMemoryEnd() && quietUs >= opt_.IdleResetMs * 1000LL)) {
            FlushRxTrace();
            module_.Reset();
        }
        if (rc == 0) {
            // A command left unanswered is in the trace once the line is
            // quiet, not only with the next reply.
            if (pending_.empty()) FlushRxTrace();
            continue;
        }
        if (p.revents & POLLIN) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                lastRxUs_ = now;
                Received(buf, std::size_t(n), now);
                continue;
            }
        }
        if (p.revents & (POLLHUP | POLLERR)) {
            // No one holds the terminal (the PC closed the port): forget the
            // exchange under way and look again a little later.
            FlushRxTrace();
            pending_.clear();
            module_.Reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return 0;
}

}  // namespace kx
