/*
 * Turns float samples into bytes with a fixed scale, and separately works out the gain that makes
 * a sound fill that scale. Quantising applies no gain of its own, so a caller who wants full level
 * runs Normalise first, or gathers TPeaks over all blocks and scales by NormaliseGain.
 */
#include "convert/Quantise.h"

#include <algorithm>
#include <cmath>

namespace kx {

std::uint8_t QuantiseSample(float x) {
    // NaN would pass through the clamp unchanged, and casting it to a byte is undefined.
    if (std::isnan(x)) return kSilenceByte;
    const double v = std::floor(128.0 + 128.0 * static_cast<double>(x) + 0.5);
    // Clamped while still a double, so infinities and overloads are in range before the cast: 1.0
    // gives 256 and becomes FE, -1.0 gives 0 and becomes 01.
    return static_cast<std::uint8_t>(
        std::clamp(v, static_cast<double>(kLowestAudioByte), static_cast<double>(kHighestAudioByte)));
}

std::vector<std::uint8_t> QuantiseToModuleBytes(std::span<const float> samples) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size());
    for (float x : samples) bytes.push_back(QuantiseSample(x));
    return bytes;
}

void TPeaks::Take(std::span<const float> samples) {
    for (float x : samples) {
        if (!std::isfinite(x)) continue;
        Pos = std::max(Pos, static_cast<double>(x));
        Neg = std::max(Neg, -static_cast<double>(x));
    }
}

float NormaliseGain(std::span<const float> samples) {
    TPeaks peaks;
    peaks.Take(samples);
    return NormaliseGain(peaks);
}

// The sides have unequal room, 126/128 up and 127/128 down, so the tighter one decides. Peaks of
// 0.5 up and 0.25 down allow 1.96875 and 3.96875; the smaller brings 0.5 to 0.984375, which
// quantises to FE.
float NormaliseGain(const TPeaks& peaks) {
    const double maxPos = peaks.Pos, maxNeg = peaks.Neg;
    // Headroom on each side of the silence byte 0x80: up to FE, down to 01.
    const double upRoom = (kHighestAudioByte - 128.0) / 128.0;
    const double downRoom = (128.0 - kLowestAudioByte) / 128.0;
    double gain = 0.0;
    if (maxPos > 0.0) gain = upRoom / maxPos;
    if (maxNeg > 0.0) gain = gain > 0.0 ? std::min(gain, downRoom / maxNeg) : downRoom / maxNeg;
    return gain > 0.0 ? static_cast<float>(gain) : 1.0f;
}

void Normalise(std::span<float> samples) {
    const float gain = NormaliseGain(samples);
    for (float& x : samples) x *= gain;
}

}  // namespace kx
