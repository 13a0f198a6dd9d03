// Samples that are no numbers: a float sound file may hold NaN or infinite
// values, and one of them spreads through a resampler's filter until the
// whole sound is silence. Counted on reading, so the conversion refuses
// them by name instead of writing silence.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

namespace kx {

inline std::size_t CountNonFinite(std::span<const float> samples) {
    std::size_t n = 0;
    for (float x : samples) n += !std::isfinite(x);
    return n;
}

}  // namespace kx
