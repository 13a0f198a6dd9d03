// A device held open by a child process that claims nothing (no flock, no
// TIOCEXCL), as a getty or a careless terminal program does: `sleep` with the
// device as one of its descriptors.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kx::test {

class THeldByChild {
public:
    // fds: descriptors of ours the child keeps (a pseudo-terminal's master,
    // say); the device itself is opened by the child.
    explicit THeldByChild(const std::string& device, std::vector<int> fds = {}) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) ::_exit(127);
        for (int keep : fds) ::fcntl(keep, F_SETFD, 0);
        ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ~THeldByChild() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    THeldByChild(const THeldByChild&) = delete;
    THeldByChild& operator=(const THeldByChild&) = delete;

    int Pid() const { return pid_; }
    // The child runs sleep with the device open (or has failed).
    bool Holds(const std::string& device) const {
        for (int i = 0; i < 400; ++i) {
            char comm[32] = {};
            const std::string proc = "/proc/" + std::to_string(pid_);
            const int c = ::open((proc + "/comm").c_str(), O_RDONLY);
            if (c >= 0) {
                const ssize_t n = ::read(c, comm, sizeof comm - 1);
                ::close(c);
                if (n > 0 && std::string(comm) == "sleep\n") return HasOpen(proc, device);
            }
            ::usleep(5000);
        }
        return false;
    }

private:
    static bool HasOpen(const std::string& proc, const std::string& device) {
        char want[4096] = {};
        if (!::realpath(device.c_str(), want)) return false;
        for (int fd = 0; fd < 64; ++fd) {
            char link[4096] = {};
            const std::string p = proc + "/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(p.c_str(), link, sizeof link - 1);
            if (n > 0 && std::string(link) == want) return true;
        }
        return false;
    }
    pid_t pid_ = -1;
};

}  // namespace kx::test
