/*
 * Cuts a run of bytes into chunks of kChunk, the last possibly shorter, and keeps them behind
 * shared pointers to const data. Building against an earlier copy takes over its matching chunks,
 * or its entire list when nothing differs. Comparing then tries pointer identity before bytes, so
 * the sharing done at construction is what makes later comparisons cheap.
 */
#include "SharedBytes.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {
bool Holds(const std::vector<std::uint8_t>& chunk, std::span<const std::uint8_t> bytes) {
    return chunk.size() == bytes.size() && std::memcmp(chunk.data(), bytes.data(), bytes.size()) == 0;
}
}  // namespace

const SharedBytes::Chunks& SharedBytes::chunks() const {
    // A default-constructed object has no list; this empty one lets the loops run zero times
    // instead of testing for null.
    static const Chunks none;
    return chunks_ ? *chunks_ : none;
}

SharedBytes::SharedBytes(std::span<const std::uint8_t> bytes, const SharedBytes* like) : size_(bytes.size()) {
    const std::size_t n = (bytes.size() + kChunk - 1) / kChunk;
    const Chunks* was = like ? &like->chunks() : nullptr;
    auto part = [&](std::size_t i) { return bytes.subspan(i * kChunk, std::min(kChunk, bytes.size() - i * kChunk)); };
    auto held = [&](std::size_t i) { return was && i < was->size() && Holds(*(*was)[i], part(i)); };
    std::size_t same = 0;
    while (same < n && held(same)) ++same;
    // The count must match too: 4096 bytes equal to the start of an 8192-byte copy match in chunk
    // 0, yet that copy's list has two chunks.
    if (like && same == n && was->size() == n) {
        chunks_ = like->chunks_;
        return;
    }
    auto chunks = std::make_shared<Chunks>();
    chunks->reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Chunks below same were already compared; later ones are still tested, so one changed
        // chunk does not end the sharing.
        if (i < same || held(i))
            chunks->push_back((*was)[i]);
        else
            chunks->push_back(std::make_shared<const std::vector<std::uint8_t>>(part(i).begin(), part(i).end()));
    }
    chunks_ = std::move(chunks);
}

std::vector<std::uint8_t> SharedBytes::Bytes() const {
    std::vector<std::uint8_t> out;
    CopyTo(out);
    return out;
}

void SharedBytes::CopyTo(std::vector<std::uint8_t>& dest) const {
    dest.resize(size_);
    const Chunks& c = chunks();
    for (std::size_t i = 0; i < c.size(); ++i) {
        const std::span<std::uint8_t> at(dest.data() + i * kChunk, c[i]->size());
        if (!Holds(*c[i], at)) std::copy(c[i]->begin(), c[i]->end(), at.begin());
    }
}

bool operator==(const SharedBytes& a, const SharedBytes& b) {
    if (a.size_ != b.size_) return false;
    if (a.chunks_ == b.chunks_) return true;
    const SharedBytes::Chunks &x = a.chunks(), &y = b.chunks();
    // Equal sizes mean equal chunk counts and lengths, so y can be indexed by x's range.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i] && *x[i] != *y[i]) return false;
    return true;
}

bool operator==(const SharedBytes& a, std::span<const std::uint8_t> b) {
    if (a.size_ != b.size()) return false;
    const SharedBytes::Chunks& x = a.chunks();
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!Holds(*x[i], b.subspan(i * SharedBytes::kChunk, x[i]->size()))) return false;
    return true;
}

}  // namespace kx
