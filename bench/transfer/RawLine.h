// What a bare client does on a terminal line: raw mode, and reads that wait
// for the whole reply. Shared by the benchmarks that stand beside the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <termios.h>
#include <unistd.h>

namespace kx::bench {

inline void MakeRaw(int fd) {
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

inline bool ReadExactly(int fd, std::uint8_t* buf, std::size_t n) {
    for (std::size_t got = 0; got < n;) {
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r <= 0) return false;
        got += std::size_t(r);
    }
    return true;
}

}  // namespace kx::bench
