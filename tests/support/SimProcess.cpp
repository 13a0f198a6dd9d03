/*
 * Runs the simulator as a child process and exchanges bytes with it over its terminal. The child's
 * standard output comes back through a pipe, and its first line is the device path that a TRawPort
 * can then open. Reads wait with poll against a deadline, passing it only the time still left, so
 * interruptions and partial data do not lengthen the wait. The trace functions turn the
 * simulator's text log back into bytes for comparison.
 */
#include "support/SimProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kx::test {
namespace {

long long NowMs() {
    using namespace std::chrono;
    // The steady clock keeps deadlines right when the system time is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TSimProcess::TSimProcess(const std::vector<std::string>& args) {
    int fds[2];
    // Both ends close on exec; the child's copy made by dup2 lacks that flag, so only its standard
    // output stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    std::vector<std::string> argv{KX_SIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers lead into argv's strings, so argv must not change after this loop.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // The simulator dies with the test: a test that crashes would otherwise
    // leave it holding the test's stderr, and the runner waits for that to
    // close until its time-out instead of reporting the crash.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl took effect, no death signal would come; a changed parent
        // id reveals that.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(fds[1], STDOUT_FILENO);
        ::execve(KX_SIM_PATH, cargv.data(), environ);
        ::_exit(127);
    }
    // Saved at once, because the close below may overwrite errno.
    const int forkError = errno;
    ::close(fds[1]);
    out_ = fds[0];
    if (pid_ < 0) {
        error_ = std::string("cannot start " KX_SIM_PATH ": ") + std::strerror(forkError);
        return;
    }
    // If the child cannot run the program it exits, the pipe ends and this returns "" without
    // waiting the full five seconds.
    path_ = NextLine(5000);
    if (path_.empty()) error_ = "kxvaze-sim printed no device path";
}

TSimProcess::~TSimProcess() {
    Stop();
    if (out_ >= 0) ::close(out_);
}

std::string TSimProcess::NextLine(int timeoutMs) {
    const long long end = NowMs() + timeoutMs;
    for (;;) {
        // One read may bring several lines; what follows the first newline stays buffered for the
        // next call.
        const auto nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        const long long left = end - NowMs();
        if (left <= 0 || out_ < 0) return "";
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return "";
        buffered_.append(buf, std::size_t(n));
    }
}

// pid_ is -1 when nothing runs, and kill with -1 would signal every process the user may reach.
bool TSimProcess::Signal(int sig) const { return pid_ > 0 && ::kill(pid_, sig) == 0; }

int TSimProcess::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Up to 300 waits of 10 ms give the simulator about three seconds to end before it is killed.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Marks the child as reaped, so the destructor's Stop does nothing after an explicit
            // one.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

std::string PortsValue(const std::vector<std::pair<int, std::string>>& ports) {
    std::string v;
    for (const auto& [n, path] : ports) {
        if (!v.empty()) v += ',';
        v += std::to_string(n) + "=" + path;
    }
    return v;
}

TRawPort::TRawPort(const std::string& path) {
    // Non-blocking mode lets Read and Write wait in poll instead of hanging, and O_NOCTTY keeps
    // this from becoming the test's controlling terminal.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios t{};
    if (tcgetattr(fd_, &t) == 0) {
        // Raw mode turns off echo, line buffering and newline translation, which would alter
        // binary data.
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
}

TRawPort::~TRawPort() { Close(); }

void TRawPort::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TRawPort::Write(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += std::size_t(w);
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> TRawPort::Read(std::size_t n, int timeoutMs) {
    std::vector<std::uint8_t> out;
    const long long end = NowMs() + timeoutMs;
    while (out.size() < n && fd_ >= 0) {
        const long long left = end - NowMs();
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        std::uint8_t buf[512];
        // Never takes more than was asked for, so later bytes remain for the next Read.
        const ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
        if (r > 0) {
            out.insert(out.end(), buf, buf + r);
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    return out;
}

bool TRawPort::HungUp(int timeoutMs) {
    const long long end = NowMs() + timeoutMs;
    while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        const long long left = end - NowMs();
        // Zero still passes, so a timeout of 0 can poll once.
        if (left < 0) return false;
        if (::poll(&p, 1, int(left)) <= 0) continue;
        if (p.revents & (POLLHUP | POLLERR)) return true;
        std::uint8_t b;
        // Pending bytes are read and thrown away, so this call loses data that a later Read might
        // want.
        const ssize_t r = ::read(fd_, &b, 1);
        if (r < 0 && errno == EIO) return true;
    }
    return false;
}

std::vector<TraceEntry> ReadTrace(const std::string& path) {
    std::vector<TraceEntry> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string dir;
        s >> dir;
        if (dir != "RX" && dir != "TX") continue;
        // The line "RX 50 00 2A" becomes an entry with Rx true and the bytes 0x50, 0x00 and 0x2A.
        TraceEntry e;
        e.Rx = dir == "RX";
        std::string hex;
        while (s >> hex) e.Bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<std::uint8_t> ReceivedBytes(const std::vector<TraceEntry>& trace) {
    std::vector<std::uint8_t> out;
    for (const auto& e : trace)
        if (e.Rx) out.insert(out.end(), e.Bytes.begin(), e.Bytes.end());
    return out;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string s;
    // Room for a space, two digits and the closing null.
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

}  // namespace kx::test
