/*
 * Reads byte ranges from memory or from a file, filling the whole range or returning an error.
 * TFileSource takes the size once when it opens, and Read holds requests to that size. A failed
 * open leaves no descriptor, and later reads return the stored error.
 */
#include "ByteSource.h"

#include "FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

int TMemorySource::Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    // Subtracting after the offset test cannot wrap, as offset + size could: of 10 bytes, 3 from
    // offset 8 fail because only 2 remain.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return kReadError;
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return 0;
}

TFileSource::TFileSource(const std::string& path) {
    // Non-blocking so that a FIFO picked by mistake cannot hang the window.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        openError_ = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        openError_ = errno;
    } else if (S_ISDIR(st.st_mode)) {
        openError_ = EISDIR;
    } else {
        size_ = static_cast<std::uint64_t>(st.st_size);
        return;
    }
    ::close(fd_);
    // Keeps the destructor from closing the descriptor a second time.
    fd_ = -1;
}

TFileSource::~TFileSource() {
    if (fd_ >= 0) ::close(fd_);
}

int TFileSource::Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (fd_ < 0) return openError_ ? openError_ : EBADF;
    if (offset > size_ || out.size() > size_ - offset) return kReadError;
    std::size_t done = 0;
    while (done < out.size()) {
        // pread may return less than asked, so each round goes on where the last one stopped.
        ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return kReadError;  // the file ends early
        done += std::size_t(got);
    }
    return 0;
}

}  // namespace kx
