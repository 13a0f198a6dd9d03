// Quantising to the module's bytes with dither: the rounding error of an
// 8-bit sound is heard as distortion on quiet passages unless it is turned
// into noise first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

enum class DitherKind {
    None,    // plain rounding
    Tpdf,    // triangular noise of +-1 step: error independent of the signal
    Shaped,  // TPDF with the error fed back so its noise sits where hearing is least keen
};

// "none", "tpdf", "shaped"; nullopt for anything else.
std::optional<DitherKind> ParseDither(std::string_view word);
std::string DitherName(DitherKind kind);

// The seed every conversion starts from, so the same sound and settings
// always give the same bytes (the command line and the window agree).
constexpr std::uint64_t kDitherSeed = 0x4B58'2B56'617A'6531ull;

// Small, fast generator whose sequence is the same on every platform
// (the standard's distributions are not).
class TDitherNoise {
public:
    explicit TDitherNoise(std::uint64_t seed) : state_(seed) {}
    // Uniform in [0, 1).
    double Uniform();
    // Triangular in (-1, 1), mean 0: the sum of two uniform draws.
    double Triangular() { return Uniform() - Uniform(); }

private:
    std::uint64_t state_;
};

// Whether the sample already lies on the 8-bit grid (as every sample of an
// 8-bit file read as floats, and digital silence, do): rounding loses
// nothing there, and dither would only add noise.
bool OnEightBitGrid(float x);

// The error-feedback filter of shaped dither for a rate (the module's two;
// any other rate takes the nearer one): a1..aN of the noise's transfer
// function 1 + a1 z^-1 + ... + aN z^-N, designed for the ITU-R 468
// weighting at that rate (convert/NoiseShapingFilters.cpp).
std::span<const double> NoiseShapingFilter(int rate);

// Samples (full scale -1..1) to audio bytes 01..FE, block after block with
// the dither's state carried across, so a long sound need not be held
// whole. A sample on the 8-bit grid keeps its exact byte, so the untouched
// parts of an 8-bit sound stay as they were and silence stays silent; every
// other sample is dithered. NaN is silence.
class TDitherQuantiser {
public:
    TDitherQuantiser(DitherKind kind, int rate, std::uint64_t seed = kDitherSeed);
    // Shaped with a filter of one's own (a1..aN, minimum phase), to weigh
    // one design against another.
    TDitherQuantiser(DitherKind kind, std::span<const double> filter, std::uint64_t seed = kDitherSeed);
    void Push(std::span<const float> samples, std::vector<std::uint8_t>& bytes);

private:
    DitherKind kind_;
    std::span<const double> filter_;
    TDitherNoise noise_;
    // The last errors, newest first: shifting 32 doubles costs next to
    // nothing beside the filter itself.
    std::vector<double> errors_;
};

// The whole sound in one go, at its rate (which chooses the noise shaping).
std::vector<std::uint8_t> QuantiseDithered(std::span<const float> samples, DitherKind kind, int rate,
                                           std::uint64_t seed = kDitherSeed);

}  // namespace kx
