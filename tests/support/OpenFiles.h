// What files a running program holds open, read from /proc: a test waits
// until a program is writing its output before it interrupts it.
#pragma once

#include <climits>
#include <filesystem>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace kx::test {

// True when pid holds open a file in dir that has no name there yet: made
// with O_TMPFILE ("dir/#123 (deleted)") or under a save's hidden name.
inline bool WritingNewFileIn(pid_t pid, const std::string& dir) {
    std::error_code ec;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (auto it = std::filesystem::directory_iterator(fds, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(it->path().c_str(), buf, sizeof buf - 1);
        if (n <= 0) continue;
        const std::string target(buf, std::size_t(n));
        if (target.rfind(dir + "/", 0) != 0) continue;
        const std::string name = target.substr(dir.size() + 1);
        if (name.rfind("#", 0) == 0 || name.rfind(".kxvaze-tmp-", 0) == 0) return true;
    }
    return false;
}

}  // namespace kx::test
