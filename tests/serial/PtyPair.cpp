/*
 * Plays the device end of a serial line on a pseudo-terminal: the constructor creates the master
 * and records the slave's path, then Send and Receive move bytes through the master. If setting up
 * the master fails, master_ stays at or returns to -1, which is what Ok() tests, so callers check
 * that first.
 */
#include "PtyPair.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kx::test {

PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return;
    if (::grantpt(master_) < 0 || ::unlockpt(master_) < 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    slavePath_ = name;
    // Without an open slave the master sees a hang-up between the
    // component's opens; hold one (opened before the component locks it).
    slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PtyPair::~PtyPair() {
    if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
    if (master_ >= 0) ::close(master_);
}

void PtyPair::CloseMaster() {
    // The descriptor becomes -1 afterwards, so the destructor does not close the same number
    // twice.
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void PtyPair::Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        // A signal may interrupt the write before it moved any byte; it is then simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string PtyPair::Receive(std::size_t want, int ms) {
    std::string got;
    // One deadline covers all the reads, so bytes trickling in cannot stretch the wait beyond ms.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace kx::test
