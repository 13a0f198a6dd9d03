// Random access to the bytes of a file or of a buffer. The readers ask only
// for what they need, so a huge or hostile file is never loaded whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Fills out from offset. 0 on success, else an error number (a short
    // read gives kReadError).
    virtual int Read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    int Read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

// A file opened read-only; OpenError() is 0 or the errno of the open.
class TFileSource : public TByteSource {
public:
    explicit TFileSource(const std::string& path);
    ~TFileSource() override;
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    int OpenError() const { return openError_; }
    std::uint64_t Size() const override { return size_; }
    int Read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    int fd_ = -1;
    int openError_ = 0;
    std::uint64_t size_ = 0;
};

}  // namespace kx
