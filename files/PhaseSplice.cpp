/*
 * Rebuilds a slot's image around a newly loaded phase. SplicePhase sizes a zeroed buffer for the
 * new layout, copies the kept bytes from the old image, puts in the mapped samples and writes the
 * marks last, over whatever the copy left in their places. The caller's header and image are only
 * read; the result is a new pair.
 */
#include "PhaseSplice.h"

#include <algorithm>

namespace kx {

namespace {
constexpr std::uint8_t kSeparator = 0xFF;
constexpr std::uint8_t kEnd = 0x00;

// Copies count bytes of src from offset `from` to dst at `to`; what src does
// not hold stays 00 (dst starts zeroed).
void CopyKept(std::span<const std::uint8_t> src, std::int64_t from, std::int64_t count,
              std::vector<std::uint8_t>& dst, std::int64_t to) {
    if (from < 0 || count <= 0) return;
    // Negative when from lies past the end of src; n is then negative too and nothing is copied.
    std::int64_t avail = std::int64_t(src.size()) - from;
    std::int64_t n = std::min(count, avail);
    if (n > 0) std::copy_n(src.begin() + from, n, dst.begin() + to);
}

std::int64_t NonNeg(std::int32_t v) { return v < 0 ? 0 : v; }
}  // namespace

void MapSampleBytes(std::span<std::uint8_t> samples) {
    for (auto& b : samples) {
        if (b == 0x00) b = 0x01;
        else if (b == 0xFF) b = 0xFE;
    }
}

SplicedSlot SplicePhase(const SampleHeader& h, std::span<const std::uint8_t> image, int phase,
                        std::span<const std::uint8_t> samples) {
    const std::int64_t n = std::int64_t(samples.size());
    const std::int64_t p1 = NonNeg(h.Phase1Len), p2 = NonNeg(h.Phase2Len), p3 = NonNeg(h.Phase3Len);
    SplicedSlot out;
    out.Header = h;
    auto& img = out.Image;
    auto putSamples = [&](std::int64_t at) {
        std::copy(samples.begin(), samples.end(), img.begin() + at);
        // Mapped in the new image after the copy, so the caller's samples stay as they were.
        MapSampleBytes(std::span(img).subspan(std::size_t(at), std::size_t(n)));
    };

    if (phase == 1) {
        const std::int64_t f = h.ThreePhases == 1 ? 1 : 0;
        // Mark, phase 2, separator, phase 3, end (or, single: end + 2 spare).
        const std::int64_t kept = f * (p2 + p3) + 3;
        img.assign(std::size_t(n + kept), 0);
        // Starts at the mark behind the old phase 1: with p1 = 100 and n = 80, old byte 100 lands
        // at 80 and all behind it moves along.
        CopyKept(image, p1, kept, img, n);
        putSamples(0);
        if (f) {
            img[std::size_t(n)] = kSeparator;
            img[std::size_t(n + 1 + p2)] = kSeparator;
            img[std::size_t(n + p2 + p3 + 2)] = kEnd;
        } else {
            img[std::size_t(n)] = kEnd;
        }
        out.Header.Phase1Len = std::int32_t(n);
        // With n = 80, p2 = 50 and p3 = 30 this gives 163, the whole image; a single phase gives
        // 81, while the image holds 83 with its two spare bytes.
        out.Header.TotalLen = std::int32_t(n + 1 + f * (p2 + p3 + 2));
    } else if (phase == 2) {
        const std::int64_t oldP2 = p2;
        img.assign(std::size_t(p1 + n + p3 + 3), 0);
        CopyKept(image, 0, p1, img, 0);
        // The p3 + 2 bytes are the separator after the old phase 2, phase 3 and the end mark.
        CopyKept(image, p1 + 1 + oldP2, p3 + 2, img, p1 + n + 1);
        putSamples(p1 + 1);
        img[std::size_t(p1)] = kSeparator;
        img[std::size_t(p1 + n + 1)] = kSeparator;
        img[std::size_t(p1 + n + p3 + 2)] = kEnd;
        out.Header.Phase2Len = std::int32_t(n);
        out.Header.TotalLen = std::int32_t(p1 + n + p3 + 3);
    } else {
        // Phase 3 lies last, so nothing behind it has to move.
        img.assign(std::size_t(p1 + p2 + n + 3), 0);
        CopyKept(image, 0, p1 + p2 + 1, img, 0);
        putSamples(p1 + p2 + 2);
        img[std::size_t(p1)] = kSeparator;
        img[std::size_t(p1 + p2 + 1)] = kSeparator;
        img[std::size_t(p1 + p2 + n + 2)] = kEnd;
        out.Header.Phase3Len = std::int32_t(n);
        out.Header.TotalLen = std::int32_t(p1 + p2 + n + 3);
    }
    return out;
}

}  // namespace kx
