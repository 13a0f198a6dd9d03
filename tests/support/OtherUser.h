// Runs a piece of a test as another user: in a forked child that drops to
// uid and gid 65534 ("nobody") when the test runs as root, as CI does, so
// that cases about a user's own rights run there too. A test that runs as
// an ordinary user is that user already; the child then keeps its ids.
#pragma once

#include <cerrno>
#include <functional>
#include <string>

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx::test {

constexpr uid_t kNobody = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// The uid a child of AsOtherUser runs as.
inline uid_t OtherUserId() { return RunningAsRoot() ? kNobody : ::geteuid(); }

// Gives files to the other user (when root; an ordinary user owns them
// already).
inline bool GiveToOtherUser(const std::string& path) {
    return !RunningAsRoot() || ::lchown(path.c_str(), kNobody, kNobody) == 0;
}

// What fn returned in the child, or a text starting "child:" when it could
// not drop its rights or did not end normally. fn must not use gtest's
// assertions (they would be lost with the child): it returns what it saw.
// As root the child's only group is gid.
inline std::string AsOtherUser(const std::function<std::string()>& fn, gid_t gid = kNobody) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return "child: no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "child: no fork";
    if (pid == 0) {
        ::close(pipefd[0]);
        std::string result;
        const bool root = RunningAsRoot();
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(kNobody) != 0))
            result = "child: cannot drop to uid 65534";
        else if (::geteuid() == 0)
            result = "child: still root";
        else
            result = fn();
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t n = ::write(pipefd[1], result.data() + done, result.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipefd[1]);
    std::string result;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) != 0;) {
        if (n > 0) result.append(buf, std::size_t(n));
        else if (errno != EINTR) break;
    }
    ::close(pipefd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return "child: ended by signal " + std::to_string(WTERMSIG(status)) + "; " + result;
    return result;
}

}  // namespace kx::test
