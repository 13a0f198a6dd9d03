// What a slot's picture needs to know of each 256-byte page of its image,
// gathered once when the image changes: a page whose points all fall on one
// pixel column is then drawn without looking at its bytes, so a repaint
// costs the same for a slot of 1 KiB or 16 MiB.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kx {

constexpr int kWavePageSize = 256;

// The y of a byte value in a picture of the given height.
inline int WaveY(std::uint8_t v, int height) { return int((255 - v) * (double(height) / 256.0)); }

// A page's drawn points (bytes not at the page start, neither 00 nor FF), by
// their y in order: the first and last, the lowest and highest, and the
// lowest and highest of those before the last run of equal ones.
struct WavePage {
    std::uint8_t First = 0, Last = 0, Min = 0, Max = 0;
    std::uint8_t MinBefore = 0, MaxBefore = 0;
    std::uint8_t Flags = 0;
};
constexpr std::uint8_t kPageHasPoint = 1;  // at least one drawn point
constexpr std::uint8_t kPageOneLevel = 2;  // every point at the same y
constexpr std::uint8_t kPageHasZero = 4;   // a byte 00 anywhere in the page

// Gathers a WavePage from its points' y, in order (kPageHasZero aside).
class TWavePageMaker {
public:
    void Add(std::uint8_t y) {
        if (!any_) {
            any_ = true;
            first_ = last_ = lo_ = hi_ = y;
            return;
        }
        if (y == last_) return;
        // A new run starts: what came before it is what its end is
        // compared with.
        oneLevel_ = false;
        loBefore_ = lo_;
        hiBefore_ = hi_;
        lo_ = std::min(lo_, y);
        hi_ = std::max(hi_, y);
        last_ = y;
    }
    // Into page, keeping its other flags.
    void Put(WavePage& page) const {
        if (!any_) return;
        page.Flags |= kPageHasPoint | (oneLevel_ ? kPageOneLevel : 0);
        page.First = first_;
        page.Last = last_;
        page.Min = lo_;
        page.Max = hi_;
        page.MinBefore = loBefore_;
        page.MaxBefore = hiBefore_;
    }

private:
    bool any_ = false, oneLevel_ = true;
    std::uint8_t first_ = 0, last_ = 0, lo_ = 0, hi_ = 0, loBefore_ = 0, hiBefore_ = 0;
};

struct WaveformSummary {
    const std::uint8_t* Source = nullptr;  // the image it was made from
    std::size_t Size = 0;
    int Height = 0;
    std::vector<WavePage> Pages;  // one per started page of the image

    // The image's count of changes when it was made (see SlotImage).
    std::uint64_t Version = 0;

    // Made from this very image for this height.
    bool Describes(std::span<const std::uint8_t> image, int height) const {
        return Source == image.data() && Size == image.size() && Height == height && !Pages.empty();
    }
    // ... and the image has not changed since.
    bool Describes(std::span<const std::uint8_t> image, std::uint64_t version, int height) const {
        return Describes(image, height) && Version == version;
    }
};

WaveformSummary SummariseWaveform(std::span<const std::uint8_t> image, int height);

}  // namespace kx
