// Finding loop points where a sound goes on seamlessly from the loop's end
// back to its start.
#pragma once

#include <cstddef>
#include <span>

namespace kx {

// The loop is samples [Start, End): after End - 1 the module plays Start
// again. Before Start lies the start phase, from End on the end phase.
struct LoopBorders {
    std::size_t Start = 0;
    std::size_t End = 0;
    bool operator==(const LoopBorders&) const = default;
};

struct FoundLoop {
    LoopBorders Borders;
    // How well the waveform before the end matches the one before the
    // start: 1 the same, 0 unrelated, -1 inverted (below).
    double Quality = 0.0;
    std::size_t Window = 0;  // samples compared
};

// 2 sum(a b) / (sum a^2 + sum b^2) over the `window` samples before End (a)
// and before Start (b): the normalised cross-correlation, lowered further
// when the two differ in loudness. Silence against silence is 1. The window
// is cut to what lies before Start and inside the loop.
double SeamQuality(std::span<const float> samples, LoopBorders loop, std::size_t window);

// The window the search compares: about four periods of the sound near
// `at`, from the spacing of its rising zero crossings.
std::size_t SeamWindow(std::span<const float> samples, std::size_t at, std::size_t range);

// Moves each border of `wanted` by at most `range` samples to where the
// seam is best: both borders at rising zero crossings (s[i-1] < 0 <= s[i]),
// or at any sample when a range holds no crossing (a sound that never
// crosses zero); the best SeamQuality, less a little for the samples at the
// seam differing (a fraction of a sample's offset on a steep crossing), and
// of equally good pairs the one nearest to what was wanted. When the seam
// there bends more than the sound usually does, both borders move together
// by up to a quarter period (and the end by a sample more or less) to
// where the seam and the sound at both borders bend least: equal values
// rather than crossings. The start and end phases keep at least one sample
// each. Borders that leave no room (a sound of fewer than four
// samples) come back as they were, clamped, with their own quality.
FoundLoop FindLoopPoints(std::span<const float> samples, LoopBorders wanted, std::size_t range);

}  // namespace kx
