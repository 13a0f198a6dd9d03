#include "convert/Fade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx {
namespace {

// 0 at the silent end, 1 where the sound is untouched; the first faded
// sample is already above 0 so that nothing of the sound is lost to zeros.
double Gain(std::size_t i, std::size_t n) {
    const double t = double(i + 1) / double(n + 1);
    return 0.5 - 0.5 * std::cos(std::numbers::pi * t);
}

}  // namespace

void ApplyFades(std::span<float> samples, std::size_t fadeIn, std::size_t fadeOut) {
    const std::size_t n = samples.size();
    fadeIn = std::min(fadeIn, n);
    fadeOut = std::min(fadeOut, n);
    for (std::size_t i = 0; i < fadeIn; ++i) samples[i] = float(samples[i] * Gain(i, fadeIn));
    for (std::size_t i = 0; i < fadeOut; ++i) samples[n - 1 - i] = float(samples[n - 1 - i] * Gain(i, fadeOut));
}

std::size_t MsToSamples(double ms, int rate) {
    if (!(ms > 0.0) || rate <= 0) return 0;
    return static_cast<std::size_t>(std::llround(ms * rate / 1000.0));
}

}  // namespace kx
