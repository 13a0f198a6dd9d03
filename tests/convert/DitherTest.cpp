#include "convert/Dither.h"
#include "convert/Quantise.h"
#include "convert/HarmonicLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kx {
namespace {

constexpr int kRate = 15625;
constexpr DitherKind kAllKinds[] = {DitherKind::None, DitherKind::Tpdf, DitherKind::Shaped};

// A sine of `steps` 8-bit steps at hz for a second: 440 Hz falls on a bin.
std::vector<float> Sine(double hz, double steps, int n = kRate) {
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[std::size_t(i)] = float(steps / 128.0 * std::sin(2 * std::numbers::pi * hz * i / kRate));
    return s;
}

double MeanStep(const std::vector<std::uint8_t>& bytes) {
    double sum = 0.0;
    for (auto b : bytes) sum += b - 128.0;
    return sum / double(bytes.size());
}

TEST(ParseDither, NamesTheThreeKinds) {
    const struct {
        const char* word;
        std::optional<DitherKind> kind;
    } cases[] = {{"none", DitherKind::None}, {"tpdf", DitherKind::Tpdf},     {"shaped", DitherKind::Shaped},
                 {"TPDF", std::nullopt},     {"", std::nullopt},             {"tpdf ", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ParseDither(c.word), c.kind) << c.word;
    for (DitherKind k : kAllKinds) EXPECT_EQ(ParseDither(DitherName(k)), k);
}

TEST(QuantiseDithered, MeanErrorIsZeroWhereRoundingIsBiased) {
    // 0.3 of a step rounds to 0 every time: a level rounding loses and
    // dither keeps on average.
    const std::vector<float> level(200000, float(0.3 / 128.0));
    EXPECT_EQ(MeanStep(QuantiseDithered(level, DitherKind::None)), 0.0);
    EXPECT_NEAR(MeanStep(QuantiseDithered(level, DitherKind::Tpdf)), 0.3, 0.01);
    EXPECT_NEAR(MeanStep(QuantiseDithered(level, DitherKind::Shaped)), 0.3, 0.01);
}

TEST(QuantiseDithered, TurnsTheHarmonicsOfAQuietToneIntoNoise) {
    // -40 dBFS: 1.28 steps, where plain rounding makes a near-square wave.
    const auto tone = Sine(440.0, 128.0 * 0.01);
    for (DitherKind k : kAllKinds) {
        const ToneSpectrum t = MeasureTone(QuantiseDithered(tone, k), 440.0, kRate);
        ASSERT_GT(t.Floor, 0.0) << DitherName(k);
        // The tone stays: (1.28 steps)^2 / 4.
        EXPECT_NEAR(t.Fundamental, 1.28 * 1.28 / 4, 0.1) << DitherName(k);
        // A harmonic at 10 times the noise around it is distortion (a
        // noise bin gets there once in e^10 draws).
        if (k == DitherKind::None) {
            EXPECT_GT(t.WorstHarmonicToFloor, 1000);
        }
        else EXPECT_LT(t.WorstHarmonicToFloor, 10) << DitherName(k);
    }
}

// Mean power of the error (output minus wanted) in a band, per bin.
double ErrorBand(const std::vector<float>& wanted, DitherKind k, double from, double to) {
    const auto bytes = QuantiseDithered(wanted, k);
    std::vector<double> error(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) error[i] = (bytes[i] - 128.0) - wanted[i] * 128.0;
    double sum = 0.0;
    int bins = 0;
    for (double f = from; f < to; f += 13.0, ++bins) sum += BinPower(error, f, kRate);
    return sum / bins;
}

TEST(QuantiseDithered, ShapedNoiseLeavesTheLowBandForTheHighOne) {
    const auto tone = Sine(440.0, 3.7);
    const double tpdfLow = ErrorBand(tone, DitherKind::Tpdf, 50.0, 1500.0);
    const double shapedLow = ErrorBand(tone, DitherKind::Shaped, 50.0, 1500.0);
    const double tpdfHigh = ErrorBand(tone, DitherKind::Tpdf, 4000.0, 7800.0);
    const double shapedHigh = ErrorBand(tone, DitherKind::Shaped, 4000.0, 7800.0);
    EXPECT_LT(shapedLow, tpdfLow / 4) << "at least 6 dB less noise below 1.5 kHz";
    EXPECT_GT(shapedHigh, tpdfHigh);
}

TEST(QuantiseDithered, NeverMakesAMarkByteAndRecoversFromClipping) {
    // Full scale and beyond, then silence: the shaped error feedback must
    // not carry the clipping on into what follows.
    std::vector<float> s;
    for (int i = 0; i < 4000; ++i) s.push_back(i % 20 < 10 ? 1.6f : -1.6f);
    for (int i = 0; i < 4000; ++i) s.push_back(i % 2 ? 1.0f : -1.0f);
    s.insert(s.end(), 4000, 0.0f);
    s.push_back(std::nanf(""));
    for (DitherKind k : kAllKinds) {
        const auto bytes = QuantiseDithered(s, k);
        ASSERT_EQ(bytes.size(), s.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_GE(bytes[i], kLowestAudioByte) << DitherName(k) << " at " << i;
            ASSERT_LE(bytes[i], kHighestAudioByte) << DitherName(k) << " at " << i;
        }
        for (std::size_t i = 8100; i < 12000; ++i) ASSERT_NEAR(bytes[i], 0x80, 3) << DitherName(k) << " at " << i;
        EXPECT_EQ(bytes.back(), kSilenceByte);
    }
}

TEST(QuantiseDithered, KeepsSamplesOnTheEightBitGridExact) {
    std::vector<float> grid;
    for (int b = 0; b <= 0xFF; ++b) grid.push_back(float((b - 128) / 128.0));
    grid.insert(grid.end(), 1000, 0.0f);  // digital silence
    const auto plain = QuantiseToModuleBytes(grid);
    for (DitherKind k : kAllKinds) EXPECT_EQ(QuantiseDithered(grid, k), plain) << DitherName(k);
    // Half of it faded: those samples leave the grid and are dithered, the
    // rest keep their bytes.
    auto faded = grid;
    for (std::size_t i = 0; i < 128; ++i) faded[i] *= 0.37f;
    for (DitherKind k : {DitherKind::Tpdf, DitherKind::Shaped}) {
        const auto bytes = QuantiseDithered(faded, k);
        EXPECT_NE(std::vector(bytes.begin(), bytes.begin() + 128), QuantiseToModuleBytes(std::span(faded).first(128)));
        EXPECT_TRUE(std::equal(bytes.begin() + 128, bytes.end(), plain.begin() + 128)) << DitherName(k);
    }
}

TEST(QuantiseDithered, TheSameSeedGivesTheSameBytes) {
    const auto tone = Sine(440.0, 2.5, 2000);
    for (DitherKind k : {DitherKind::Tpdf, DitherKind::Shaped}) {
        EXPECT_EQ(QuantiseDithered(tone, k), QuantiseDithered(tone, k));
        EXPECT_NE(QuantiseDithered(tone, k, 1), QuantiseDithered(tone, k, 2));
    }
}

}  // namespace
}  // namespace kx
