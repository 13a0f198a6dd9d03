/*
 * Converts a slot's header between its record and its stored bytes, and derives the playing rate
 * and image length from it. Encoder and decoder spell out the same offsets separately, so a change
 * to one has to be made in the other.
 */
#include "SampleDesc.h"

#include <cstring>

namespace kx {

namespace {
void PutLE32(std::uint8_t* p, std::int32_t v) {
    // Going through unsigned keeps a negative value's bits: -1 is stored as four FF bytes and
    // GetLE32 returns -1 again.
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
std::int32_t GetLE32(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}
}  // namespace

std::array<std::uint8_t, kSampleHeaderSize> EncodeSampleHeader(const SampleHeader& h) {
    std::array<std::uint8_t, kSampleHeaderSize> out{};
    std::memcpy(out.data(), h.Signature.data(), 4);
    PutLE32(&out[4], h.Phase1Len);
    PutLE32(&out[8], h.Phase2Len);
    PutLE32(&out[12], h.Phase3Len);
    PutLE32(&out[16], h.StartPage);
    PutLE32(&out[20], h.TotalLen);
    out[24] = h.Loop;
    out[25] = h.ThreePhases;
    out[26] = h.Rate8k;
    out[27] = h.Momentary;
    out[28] = h.SwitchFunction;
    out[29] = h.SwitchControl;
    std::memcpy(&out[30], h.Reserved.data(), h.Reserved.size());
    return out;
}

std::optional<SampleHeader> DecodeSampleHeader(std::span<const std::uint8_t> bytes, int headerSize) {
    // Both accepted sizes exceed 30, which keeps the subtraction for the reserved bytes below from
    // wrapping.
    if (headerSize != kSampleHeaderSize && headerSize != kSampleHeaderV0Size) return std::nullopt;
    // This must come before the reads, because indexing a span checks nothing.
    if (bytes.size() < std::size_t(headerSize)) return std::nullopt;
    SampleHeader h;
    std::memcpy(h.Signature.data(), bytes.data(), 4);
    h.Phase1Len = GetLE32(&bytes[4]);
    h.Phase2Len = GetLE32(&bytes[8]);
    h.Phase3Len = GetLE32(&bytes[12]);
    h.StartPage = GetLE32(&bytes[16]);
    h.TotalLen = GetLE32(&bytes[20]);
    h.Loop = bytes[24];
    h.ThreePhases = bytes[25];
    h.Rate8k = bytes[26];
    h.Momentary = bytes[27];
    h.SwitchFunction = bytes[28];
    h.SwitchControl = bytes[29];
    // A 32-byte header ends after two reserved bytes; the rest stays zero.
    std::size_t reserved = std::size_t(headerSize) - 30;
    std::memcpy(h.Reserved.data(), &bytes[30], reserved);
    return h;
}

int SlotRate(const SampleHeader& h) { return h.Rate8k == 1 ? kRate8k : kRate16k; }

std::int64_t ImageLength(const SampleHeader& h) {
    // Each phase counts one byte more than its length: 1000, 500 and 200 with three phases give
    // 1001 + 702 = 1703. Negative lengths are not raised to 0, so the result can be zero or
    // negative.
    std::int64_t n = std::int64_t(h.Phase1Len) + 1;
    if (h.ThreePhases == 1) n += std::int64_t(h.Phase2Len) + h.Phase3Len + 2;
    return n;
}

}  // namespace kx
