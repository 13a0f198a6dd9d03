#include "convert/Dither.h"

#include "convert/Quantise.h"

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

std::vector<std::uint8_t> QuantiseDithered(std::span<const float> samples, DitherKind kind, std::uint64_t seed) {
    if (kind == DitherKind::None) return QuantiseToModuleBytes(samples);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size());
    TDitherNoise noise(seed);
    // Shaped: the error of the last two samples is fed back through
    // (1 - z^-1)^2, which nulls it at 0 Hz and lifts it towards the Nyquist
    // frequency; it crosses its own level at a sixth of the rate (2.6 kHz
    // at 15625 Hz).
    double e1 = 0.0, e2 = 0.0;
    for (float x : samples) {
        if (std::isnan(x) || OnEightBitGrid(x)) {
            bytes.push_back(QuantiseSample(x));
            e1 = e2 = 0.0;
            continue;
        }
        const double wanted = std::clamp(double(x), -2.0, 2.0) / kStep;
        const double fed = kind == DitherKind::Shaped ? wanted - 2.0 * e1 + e2 : wanted;
        const std::uint8_t b = ToByte(fed + noise.Triangular());
        bytes.push_back(b);
        if (kind == DitherKind::Shaped) {
            // Clipping at the rails would make the fed-back error grow
            // without end; it is held to what rounding can give.
            const double e = std::clamp((double(b) - 128.0) - fed, -1.5, 1.5);
            e2 = e1;
            e1 = e;
        }
    }
    return bytes;
}

}  // namespace kx
