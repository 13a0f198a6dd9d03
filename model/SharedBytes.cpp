#include "SharedBytes.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {
bool Holds(const std::vector<std::uint8_t>& chunk, std::span<const std::uint8_t> bytes) {
    return chunk.size() == bytes.size() && std::memcmp(chunk.data(), bytes.data(), bytes.size()) == 0;
}
}  // namespace

SharedBytes::SharedBytes(std::span<const std::uint8_t> bytes, const SharedBytes* like) : size_(bytes.size()) {
    const std::size_t n = (bytes.size() + kChunk - 1) / kChunk;
    chunks_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::span<const std::uint8_t> part = bytes.subspan(i * kChunk, std::min(kChunk, bytes.size() - i * kChunk));
        if (like && i < like->chunks_.size() && Holds(*like->chunks_[i], part))
            chunks_.push_back(like->chunks_[i]);
        else
            chunks_.push_back(std::make_shared<const std::vector<std::uint8_t>>(part.begin(), part.end()));
    }
}

std::vector<std::uint8_t> SharedBytes::Bytes() const {
    std::vector<std::uint8_t> out;
    CopyTo(out);
    return out;
}

void SharedBytes::CopyTo(std::vector<std::uint8_t>& dest) const {
    dest.resize(size_);
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const std::span<std::uint8_t> at(dest.data() + i * kChunk, chunks_[i]->size());
        if (!Holds(*chunks_[i], at)) std::copy(chunks_[i]->begin(), chunks_[i]->end(), at.begin());
    }
}

bool operator==(const SharedBytes& a, const SharedBytes& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.chunks_.size(); ++i)
        if (a.chunks_[i] != b.chunks_[i] && *a.chunks_[i] != *b.chunks_[i]) return false;
    return true;
}

bool operator==(const SharedBytes& a, std::span<const std::uint8_t> b) {
    if (a.size_ != b.size()) return false;
    for (std::size_t i = 0; i < a.chunks_.size(); ++i)
        if (!Holds(*a.chunks_[i], b.subspan(i * SharedBytes::kChunk, a.chunks_[i]->size()))) return false;
    return true;
}

}  // namespace kx
