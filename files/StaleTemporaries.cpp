/*
 * Builds names for a save's temporary files and deletes those whose maker has died. The maker's
 * pid is part of the name, so a sweep can rule files out before opening them. It lists the folder
 * to the end, then opens, checks and locks each candidate, and unlinks it only while the name
 * still leads to the same inode. Failures are silent: a folder that cannot be opened counts as
 * nothing removed.
 */
#include "StaleTemporaries.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kx {

namespace {

constexpr std::size_t kRandomLetters = 8;

// The pid a temporary's name carries, 0 when the name is not one.
pid_t MakerOf(const char* name) {
    const std::size_t prefix = sizeof kTemporaryPrefix - 1;
    if (std::strncmp(name, kTemporaryPrefix, prefix) != 0) return 0;
    const char* begin = name + prefix;
    const char* end = begin + std::strlen(begin);
    long pid = 0;
    auto [at, ec] = std::from_chars(begin, end, pid);
    // The number must be followed by a dash and exactly eight characters:
    // ".kxvaze-tmp-412-aB3dE6gH" gives 412, one letter fewer gives 0. Which characters they are is
    // not checked.
    if (ec != std::errc() || pid <= 0 || at == end || *at != '-' || std::size_t(end - at - 1) != kRandomLetters)
        return 0;
    return pid_t(pid);
}

// Signal 0 delivers nothing and only probes. EPERM means the process exists under another user, so
// it counts as alive.
bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string NewTemporaryName() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomLetters];
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return {};
    std::string name = kTemporaryPrefix + std::to_string(::getpid()) + "-";
    // 62 is the number of letters without the closing NUL; a byte of 200 leaves 14, "O".
    for (unsigned char r : random) name += kLetters[r % 62];
    return name;
}

int RemoveStaleTemporaries(int dirfd) {
    // A second descriptor, because closedir closes the one it was given while dirfd stays the
    // caller's, and because an O_PATH descriptor, as the overload below passes, cannot be read.
    const int listing = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return 0;
    DIR* d = ::fdopendir(listing);
    if (d == nullptr) {
        ::close(listing);
        return 0;
    }
    // Names are copied out first, so nothing is unlinked while readdir is still walking the
    // folder.
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(d)) {
        const pid_t maker = MakerOf(e->d_name);
        if (maker != 0 && maker != ::getpid() && !Alive(maker)) candidates.emplace_back(e->d_name);
    }
    int removed = 0;
    for (const std::string& name : candidates) {
        // Opened without following a link or waiting on a FIFO someone put
        // under such a name; only our own regular files are touched.
        const int fd = ::openat(::dirfd(d), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        // A writer holds its lock until its file is in place.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The lock belongs to the opened inode but unlinkat goes by name, so a name that now
            // leads to another file must be left alone.
            struct stat now {};
            // Still the file we looked at.
            if (::fstatat(::dirfd(d), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
                now.st_dev == st.st_dev && ::unlinkat(::dirfd(d), name.c_str(), 0) == 0)
                ++removed;
        }
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

int RemoveStaleTemporaries(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int removed = RemoveStaleTemporaries(fd);
    ::close(fd);
    return removed;
}

}  // namespace kx
