// The reference for bench/transfer/cli_cost.sh: a client that knows the
// exchanges of a download and an upload and makes them with blocking reads
// and nothing else, and the project it sends. With --waiting it reads
// without blocking after a wait for the line, as a program with an event
// loop must: a write, the wait and a read per exchange.
//   bench_bare_client write-project PATH SOUND_BYTES
//   bench_bare_client [--waiting] download DEVICE SOUND_BYTES
//   bench_bare_client [--waiting] upload DEVICE
#include "files/ProjectFile.h"
#include "link/Commands.h"
#include "RawLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using kx::bench::MakeRaw;

int g_epoll = -1;  // --waiting: the line's wait, registered once

bool ReadExactly(int fd, std::uint8_t* buf, std::size_t n) {
    if (g_epoll < 0) return kx::bench::ReadExactly(fd, buf, n);
    for (std::size_t got = 0; got < n;) {
        epoll_event ev{};
        if (::epoll_wait(g_epoll, &ev, 1, -1) < 0 && errno != EINTR) return false;
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r == 0 || (r < 0 && errno != EAGAIN)) return false;
        if (r > 0) got += std::size_t(r);
    }
    return true;
}

constexpr int kSlot = 2;  // A2: no servo bytes, the image goes out as it is
constexpr std::int64_t kBlock = 4096;

std::vector<std::uint8_t> Image(std::int64_t audio) {
    std::vector<std::uint8_t> image(std::size_t(audio) + 1);
    for (std::int64_t i = 0; i < audio; ++i) image[std::size_t(i)] = std::uint8_t(1 + (i * 7) % 254);
    image.back() = 0;
    return image;
}

int OpenRaw(const char* device, bool waiting) {
    const int fd = ::open(device, O_RDWR | O_NOCTTY | (waiting ? O_NONBLOCK : 0));
    if (fd < 0) return -1;
    MakeRaw(fd);
    if (waiting) {
        g_epoll = ::epoll_create1(0);
        epoll_event ev{};
        ev.events = EPOLLIN;
        if (g_epoll < 0 || ::epoll_ctl(g_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) return -1;
    }
    return fd;
}

// A project whose A2 holds the sound, the rest empty.
int WriteProject(const char* path, std::int64_t audio) {
    std::array<kx::ProjectSlot, kx::kSlotCount> project{};
    const auto image = Image(audio);
    kx::SampleHeader& h = project[kSlot - 1].Header;
    h.Phase1Len = std::int32_t(audio);
    h.TotalLen = std::int32_t(audio + 1);
    project[kSlot - 1].Image = image;
    const auto bytes = kx::EncodeProjectFile(project, std::vector<std::uint8_t>(kx::kProjectServoBytes, 127));
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0) ::close(fd);
    return ok ? 0 : 1;
}

// The headers with their answers, A2's blocks with their sums and its
// tail, DataEnd for the empty slots.
int Download(const char* device, std::int64_t audio, bool waiting) {
    const int fd = OpenRaw(device, waiting);
    if (fd < 0) return 1;
    std::uint8_t answer = 0;
    const auto exchange = [&](const std::uint8_t* p, std::size_t n) {
        return ::write(fd, p, n) == ssize_t(n) && ReadExactly(fd, &answer, 1);
    };
    const auto image = Image(audio);
    std::int64_t start = 0;
    bool ok = true;
    for (int k = 1; ok && k <= kx::kSlotCount; ++k) {
        const std::int64_t length = k == kSlot ? std::int64_t(image.size()) : 0;
        const auto header = kx::SlotHeader(k - 1, int(start / 256), std::int32_t(length), 0);
        ok = exchange(header.data(), header.size());
        if (k != kSlot) {
            const std::uint8_t end = kx::kDataEnd;
            ok = ok && exchange(&end, 1);
        } else {
            std::size_t i = 0;
            for (; ok && i + kx::kDataBlockSize <= image.size(); i += kx::kDataBlockSize)
                ok = exchange(image.data() + i, kx::kDataBlockSize);
            ok = ok && exchange(image.data() + i, image.size() - i);
        }
        start += length + kBlock - length % kBlock;
    }
    ::close(fd);
    return ok ? 0 : 1;
}

// For A1, A2, B1 and B2: SlotRead, a request per block up to the one that
// ends in 00, ReadEnd.
int Upload(const char* device, bool waiting) {
    const int fd = OpenRaw(device, waiting);
    if (fd < 0) return 1;
    std::uint8_t reply[kx::kSlotReadReplySize];
    std::vector<std::uint8_t> frame(kx::kBlockFrameSize);
    const std::uint8_t request = kx::kBlockRequest, end = kx::kReadEnd;
    bool ok = true;
    for (int code : {0, 1, 2, 3}) {
        const auto read = kx::SlotRead(code);
        ok = ok && ::write(fd, read.data(), read.size()) == ssize_t(read.size()) && ReadExactly(fd, reply, sizeof reply);
        while (ok) {
            ok = ::write(fd, &request, 1) == 1 && ReadExactly(fd, frame.data(), frame.size());
            if (frame.back() == 0) break;
        }
        ok = ok && ::write(fd, &end, 1) == 1;
    }
    ::close(fd);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "write-project")) return WriteProject(argv[2], std::atoll(argv[3]));
    const bool waiting = argc > 1 && !std::strcmp(argv[1], "--waiting");
    if (waiting) {
        --argc;
        ++argv;
    }
    if (argc == 4 && !std::strcmp(argv[1], "download")) return Download(argv[2], std::atoll(argv[3]), waiting);
    if (argc == 3 && !std::strcmp(argv[1], "upload")) return Upload(argv[2], waiting);
    return 2;
}
