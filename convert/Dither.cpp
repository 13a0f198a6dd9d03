/*
 * Turns float samples into the module's bytes, with a choice of plain rounding, added noise, or
 * noise plus error feedback. The dithered path counts in steps of 1/128 around byte 128: weighted
 * past errors are added first, then noise, and the rounded sum is clamped to a byte. The noise
 * state and past errors carry over between pushes, so a sound cut into blocks gives the same bytes
 * as one pushed whole, provided the blocks come in order.
 */
#include "convert/Dither.h"

#include "convert/Quantise.h"
#include "model/SampleDesc.h"

#include <algorithm>
#include <cmath>

namespace kx {
namespace {

// One step of the module's bytes in float scale: 128 + 128 x.
constexpr double kStep = 1.0 / 128.0;

// At full scale, 128 steps would give 256; the clamp makes it FE.
std::uint8_t ToByte(double steps) {
    return static_cast<std::uint8_t>(
        std::clamp(std::floor(128.0 + steps + 0.5), double(kLowestAudioByte), double(kHighestAudioByte)));
}

}  // namespace

std::optional<DitherKind> ParseDither(std::string_view word) {
    if (word == "none") return DitherKind::None;
    if (word == "tpdf") return DitherKind::Tpdf;
    if (word == "shaped") return DitherKind::Shaped;
    return std::nullopt;
}

std::string DitherName(DitherKind kind) {
    switch (kind) {
        case DitherKind::None: return "none";
        case DitherKind::Tpdf: return "tpdf";
        case DitherKind::Shaped: return "shaped";
    }
    return "tpdf";
}

double TDitherNoise::Uniform() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits over 2^53: from 0 up to, but not reaching, 1.
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

// 0.5 is 64 steps, on the grid; 0.3 is 38.4, off it.
bool OnEightBitGrid(float x) {
    const double steps = double(x) / kStep;
    return std::isfinite(steps) && steps == std::floor(steps);
}

TDitherQuantiser::TDitherQuantiser(DitherKind kind, int rate, std::uint64_t seed)
    : TDitherQuantiser(kind, NoiseShapingFilter(rate), seed) {}

TDitherQuantiser::TDitherQuantiser(DitherKind kind, std::span<const double> filter, std::uint64_t seed)
    : kind_(kind), filter_(filter), noise_(seed) {
    // Empty for the other kinds, which turns off the feedback in Push.
    if (kind_ == DitherKind::Shaped) errors_.assign(filter_.size(), 0.0);
}

void TDitherQuantiser::Push(std::span<const float> samples, std::vector<std::uint8_t>& bytes) {
    if (kind_ == DitherKind::None) {
        for (float x : samples) bytes.push_back(QuantiseSample(x));
        return;
    }
    for (float x : samples) {
        // A whole step has no rounding error to hide, so noise would only spoil it. Clearing the
        // errors keeps earlier ones out of the samples after it.
        if (std::isnan(x) || OnEightBitGrid(x)) {
            bytes.push_back(QuantiseSample(x));
            std::fill(errors_.begin(), errors_.end(), 0.0);
            continue;
        }
        // Bounds infinite input too, so the stored errors stay finite.
        const double wanted = std::clamp(double(x), -2.0, 2.0) / kStep;
        double fed = wanted;
        for (std::size_t k = 0; k < errors_.size(); ++k) fed += filter_[k] * errors_[k];
        // With no past errors, 38.4 steps and noise of 0.2 round to 39: byte 167, error 0.6. The
        // noise is part of that error, so it is shaped as well.
        const double rounded = std::floor(fed + noise_.Triangular() + 0.5);
        bytes.push_back(ToByte(rounded));
        if (!errors_.empty()) {
            // The error of the rounding alone: what the rails clip off is
            // not fed back, or the filter's gain near 0 Hz would throw the
            // clipped-off part back at the quiet samples after a loud one.
            const double e = rounded - fed;
            // Newest error first, to line up with the filter's coefficients.
            std::copy_backward(errors_.begin(), errors_.end() - 1, errors_.end());
            errors_[0] = e;
        }
    }
}

std::vector<std::uint8_t> QuantiseDithered(std::span<const float> samples, DitherKind kind, int rate,
                                           std::uint64_t seed) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size());
    TDitherQuantiser(kind, rate, seed).Push(samples, bytes);
    return bytes;
}

}  // namespace kx
