#include "convert/Dither.h"

#include "convert/Quantise.h"
#include "model/SampleDesc.h"

#include <algorithm>
#include <cmath>

namespace kx {
namespace {

// One step of the module's bytes in float scale: 128 + 128 x.
constexpr double kStep = 1.0 / 128.0;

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
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

bool OnEightBitGrid(float x) {
    const double steps = double(x) / kStep;
    return std::isfinite(steps) && steps == std::floor(steps);
}

std::span<const double> NoiseShapingFilter(int rate) {
    // Made by scripts/design-noise-shaping.py: the order-10 monic filter
    // that minimises the ITU-R 468-weighted noise at the rate (the linear
    // predictor of the weighting, so minimum phase), with the weighting
    // floored 30 dB below its peak. It moves the noise below ~1 kHz and
    // lowers the 468-weighted noise by 2.2 dB (15625 Hz) and 3.1 dB
    // (7812 Hz) against plain TPDF, for 5.6 and 6.7 dB more noise in all.
    static constexpr double k15625[] = {0.806646878, 0.756742360, 0.645858382, 0.578770277, 0.488956097,
                                        0.414039751, 0.328584139, 0.251850024, 0.167172292, 0.089781282};
    static constexpr double k7812[] = {1.005271759, 0.869971397, 0.781904074, 0.674005868, 0.579013112,
                                       0.476593883, 0.380958547, 0.281218837, 0.186637434, 0.087356755};
    if (rate < (kRate16k + kRate8k) / 2) return k7812;
    return k15625;
}

TDitherQuantiser::TDitherQuantiser(DitherKind kind, int rate, std::uint64_t seed)
    : kind_(kind), filter_(NoiseShapingFilter(rate)), noise_(seed) {
    if (kind_ == DitherKind::Shaped) errors_.assign(filter_.size(), 0.0);
}

void TDitherQuantiser::Push(std::span<const float> samples, std::vector<std::uint8_t>& bytes) {
    if (kind_ == DitherKind::None) {
        for (float x : samples) bytes.push_back(QuantiseSample(x));
        return;
    }
    for (float x : samples) {
        if (std::isnan(x) || OnEightBitGrid(x)) {
            bytes.push_back(QuantiseSample(x));
            std::fill(errors_.begin(), errors_.end(), 0.0);
            continue;
        }
        const double wanted = std::clamp(double(x), -2.0, 2.0) / kStep;
        double fed = wanted;
        for (std::size_t k = 0; k < errors_.size(); ++k) fed += filter_[k] * errors_[k];
        const std::uint8_t b = ToByte(fed + noise_.Triangular());
        bytes.push_back(b);
        if (!errors_.empty()) {
            // Clipping at the rails would make the fed-back error grow
            // without end; it is held to what rounding and dither can give.
            const double e = std::clamp((double(b) - 128.0) - fed, -1.5, 1.5);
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
