// Bytes held as read-only chunks that copies share: a copy of a long curve
// that differs from the last copy in a few places holds only those chunks
// anew, and telling two copies apart mostly compares pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kx {

class SharedBytes {
public:
    static constexpr std::size_t kChunk = 4096;

    SharedBytes() = default;
    SharedBytes(std::span<const std::uint8_t> bytes) : SharedBytes(bytes, nullptr) {}  // NOLINT: a copy of the bytes
    SharedBytes(const std::vector<std::uint8_t>& bytes) : SharedBytes(std::span<const std::uint8_t>(bytes)) {}  // NOLINT
    // The bytes, sharing every chunk that holds the same as like's at the
    // same place.
    SharedBytes(std::span<const std::uint8_t> bytes, const SharedBytes* like);

    std::size_t size() const { return size_; }
    std::vector<std::uint8_t> Bytes() const;
    // Puts the bytes into dest, writing only where they differ.
    void CopyTo(std::vector<std::uint8_t>& dest) const;

    friend bool operator==(const SharedBytes& a, const SharedBytes& b);
    friend bool operator==(const SharedBytes& a, std::span<const std::uint8_t> b);

private:
    using Chunk = std::shared_ptr<const std::vector<std::uint8_t>>;
    using Chunks = std::vector<Chunk>;
    const Chunks& chunks() const;
    // Shared whole by equal copies: copying one costs one count.
    std::shared_ptr<const Chunks> chunks_;
    std::size_t size_ = 0;
};

}  // namespace kx
