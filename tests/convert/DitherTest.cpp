#include "convert/Dither.h"
#include "convert/Quantise.h"
#include "convert/HarmonicLevels.h"
#include "convert/Fft.h"
#include "convert/HearingWeighting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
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
    EXPECT_EQ(MeanStep(QuantiseDithered(level, DitherKind::None, kRate)), 0.0);
    EXPECT_NEAR(MeanStep(QuantiseDithered(level, DitherKind::Tpdf, kRate)), 0.3, 0.01);
    // Shaped noise is louder near 0 Hz, so its mean wanders further.
    EXPECT_NEAR(MeanStep(QuantiseDithered(level, DitherKind::Shaped, kRate)), 0.3, 0.03);
}

TEST(QuantiseDithered, TurnsTheHarmonicsOfAQuietToneIntoNoise) {
    // -40 dBFS: 1.28 steps, where plain rounding makes a near-square wave.
    // Four seconds: the bins around a harmonic span a few Hz, where shaped
    // noise is nearly level.
    const auto tone = Sine(440.0, 128.0 * 0.01, 4 * kRate);
    for (DitherKind k : kAllKinds) {
        const ToneSpectrum t = MeasureTone(QuantiseDithered(tone, k, kRate), 440.0, kRate);
        ASSERT_GT(t.Floor, 0.0) << DitherName(k);
        // The tone stays: (1.28 steps)^2 / 4.
        EXPECT_NEAR(t.Fundamental, 1.28 * 1.28 / 4, 0.1) << DitherName(k);
        // A harmonic at 10 times the median of the noise around it is
        // distortion (a noise bin gets there about once in 1000 draws).
        if (k == DitherKind::None) {
            EXPECT_GT(t.WorstHarmonicToFloor, 1000);
        }
        else EXPECT_LT(t.WorstHarmonicToFloor, 10) << DitherName(k);
    }
}

// |1 + a1 e^-jw + ... + aN e^-jwN|^2 at hz.
double FilterPower(std::span<const double> a, double hz, int rate) {
    double re = 1.0, im = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        re += a[k] * std::cos(2 * std::numbers::pi * hz * double(k + 1) / rate);
        im -= a[k] * std::sin(2 * std::numbers::pi * hz * double(k + 1) / rate);
    }
    return re * re + im * im;
}

TEST(QuantiseDithered, ShapedNoiseFollowsItsFilterAtEitherRate) {
    // Against TPDF, each band's noise must change by what the rate's filter
    // says: a wrong sign, a shifted tap or the other rate's table shows.
    for (int rate : {15625, 7812}) {
        std::vector<float> tone(std::size_t(4 * rate));
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(3.7 / 128.0 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / rate));
        const auto band = [&](DitherKind k, double from, double to) {
            const auto bytes = QuantiseDithered(tone, k, rate);
            std::vector<double> error(bytes.size());
            for (std::size_t i = 0; i < bytes.size(); ++i) error[i] = (bytes[i] - 128.0) - tone[i] * 128.0;
            double sum = 0.0;
            for (double f = from; f < to; f += 2.0) sum += BinPower(error, f, rate);
            return sum;
        };
        const auto filterMean = [&](double from, double to) {
            double sum = 0.0;
            int bins = 0;
            for (double f = from; f < to; f += 2.0, ++bins) sum += FilterPower(NoiseShapingFilter(rate), f, rate);
            return sum / bins;
        };
        const double nyquist = rate / 2.0;
        for (const auto& [from, to] : {std::pair{20.0, 300.0}, std::pair{0.6 * nyquist, 0.8 * nyquist}}) {
            const double shaped = band(DitherKind::Shaped, from, to), tpdf = band(DitherKind::Tpdf, from, to);
            EXPECT_NEAR(10 * std::log10(shaped / tpdf), 10 * std::log10(filterMean(from, to)), 1.0)
                << rate << " Hz, " << from << ".." << to << " Hz";
        }
    }
    EXPECT_FALSE(std::ranges::equal(NoiseShapingFilter(15625), NoiseShapingFilter(7812)));
}

TEST(NoiseShapingFilter, IsMinimumPhase) {
    // Stepping the filter down to its reflection coefficients: every one
    // inside the unit circle, or the error feedback may run away.
    for (int rate : {15625, 7812}) {
        std::vector<double> a(NoiseShapingFilter(rate).begin(), NoiseShapingFilter(rate).end());
        ASSERT_FALSE(a.empty());
        while (!a.empty()) {
            const double k = a.back();
            ASSERT_LT(std::abs(k), 1.0) << rate << " Hz, order " << a.size();
            std::vector<double> lower(a.size() - 1);
            for (std::size_t i = 0; i < lower.size(); ++i)
                lower[i] = (a[i] - k * a[a.size() - 2 - i]) / (1 - k * k);
            a = lower;
        }
    }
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
        const auto bytes = QuantiseDithered(s, k, kRate);
        ASSERT_EQ(bytes.size(), s.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_GE(bytes[i], kLowestAudioByte) << DitherName(k) << " at " << i;
            ASSERT_LE(bytes[i], kHighestAudioByte) << DitherName(k) << " at " << i;
        }
        for (std::size_t i = 8100; i < 12000; ++i) ASSERT_NEAR(bytes[i], 0x80, 3) << DitherName(k) << " at " << i;
        EXPECT_EQ(bytes.back(), kSilenceByte);
    }
}

// The loudest and the quietest a conversion meets, at both rates: the
// shaped loop's fed-back error must stay bounded while the rails clip, die
// down to its own noise on a quiet passage right after, and leave digital
// silence exact (no limit cycle carried into it).
TEST(QuantiseDithered, ShapedStaysStableFromFullScaleToSilence) {
    const struct {
        const char* name;
        double (*at)(double t, TDitherNoise& noise);
    } loud[] = {
        {"square", [](double t, TDitherNoise&) { return std::fmod(t * 100.0, 1.0) < 0.5 ? 0.999 : -0.999; }},
        // Ends clipped: what the rails cut off must not be thrown at the
        // quiet samples after it.
        {"square overdriven", [](double t, TDitherNoise&) { return std::fmod(t * 100.0, 1.0) < 0.5 ? 1.6 : -1.6; }},
        {"sine", [](double t, TDitherNoise&) { return 0.999 * std::sin(2 * std::numbers::pi * 440.0 * t); }},
        {"sine overdriven", [](double t, TDitherNoise&) { return 1.7 * std::sin(2 * std::numbers::pi * 1.5 * t); }},
        {"noise", [](double, TDitherNoise& noise) { return 2.0 * noise.Uniform() - 1.0; }},
    };
    for (int rate : {15625, 7812}) {
        const auto filter = NoiseShapingFilter(rate);
        double reach = 1.5, shapedPower = 0.25;
        for (double a : filter) reach += 1.5 * std::abs(a), shapedPower += 0.25 * a * a;
        for (const auto& c : loud) {
            TDitherNoise noise(7);
            std::vector<float> s;
            for (int i = 0; i < rate; ++i) s.push_back(float(c.at(double(i) / rate, noise)));
            const std::size_t quiet = s.size();
            s.insert(s.end(), std::size_t(rate / 2), float(0.3 / 128.0));
            const std::size_t silent = s.size();
            s.insert(s.end(), std::size_t(rate / 2), 0.0f);
            const auto bytes = QuantiseDithered(s, DitherKind::Shaped, rate);
            const std::string where = std::to_string(rate) + " Hz, " + c.name;
            for (std::size_t i = 0; i < quiet; ++i) {
                const double target = std::clamp(double(s[i]) * 128.0, -127.0, 126.0);
                ASSERT_LE(std::abs((bytes[i] - 128.0) - target), reach) << where << " at " << i;
            }
            // The quiet passage carries the shaped noise and nothing of the
            // loud one: not in its first samples, not later.
            const auto power = [&](std::size_t from, std::size_t to) {
                double sum = 0.0;
                for (std::size_t i = from; i < to; ++i) sum += std::pow((bytes[i] - 128.0) - 0.3, 2);
                return sum / double(to - from);
            };
            const std::size_t settled = quiet + 2 * filter.size();
            EXPECT_LT(power(quiet, settled), 4 * shapedPower) << where;
            EXPECT_LT(power(settled, silent), 1.5 * shapedPower) << where;
            for (std::size_t i = silent; i < s.size(); ++i) ASSERT_EQ(bytes[i], kSilenceByte) << where << " at " << i;
        }
    }
}

// The 468-weighted power of the error (in steps) by Welch's method.
double Weighted468(const std::vector<double>& error, int rate) {
    constexpr std::size_t n = 4096;
    double total = 0.0;
    for (std::size_t at = 0; at + n <= error.size(); at += n / 2) {
        std::vector<std::complex<double>> x(n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = error[at + i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n));
        Fft(x);
        for (std::size_t k = 0; k < n; ++k) total += std::norm(x[k]) * Itu468Power(double(std::min(k, n - k)) * rate / n);
    }
    return total;
}

TEST(NoiseShapingFilter, ReachesItsDesignedWeightedGainAtItsRate) {
    // The design's 468-weighted gain against plain TPDF and the bound no
    // filter of any order passes (the arithmetic over the geometric mean of
    // the weighting): the other rate's table, a shifted tap or the older
    // order-10 design misses it.
    const struct {
        int rate;
        double designedDb, boundDb;
    } cases[] = {{15625, 2.48, 2.61}, {7812, 3.34, 3.50}};
    for (const auto& c : cases) {
        const double gainDb = -10 * std::log10(WeightedNoiseGain(NoiseShapingFilter(c.rate), c.rate, Itu468Power));
        EXPECT_NEAR(gainDb, c.designedDb, 0.01) << c.rate << " Hz";
        EXPECT_LT(gainDb, c.boundDb) << c.rate << " Hz";

        // And through the quantiser: white input off the grid, the error's
        // weighted power against TPDF's on the same input.
        TDitherNoise noise(3);
        std::vector<float> white(std::size_t(16 * c.rate));
        for (float& x : white) x = float((40.0 * noise.Uniform() - 20.0) / 128.0);
        const auto weighted = [&](DitherKind k) {
            const auto bytes = QuantiseDithered(white, k, c.rate);
            std::vector<double> error(bytes.size());
            for (std::size_t i = 0; i < bytes.size(); ++i) error[i] = (bytes[i] - 128.0) - white[i] * 128.0;
            return Weighted468(error, c.rate);
        };
        const double measuredDb = 10 * std::log10(weighted(DitherKind::Tpdf) / weighted(DitherKind::Shaped));
        EXPECT_NEAR(measuredDb, c.designedDb, 0.15) << c.rate << " Hz";
    }
}

TEST(TDitherQuantiser, BlockAfterBlockGivesTheBytesOfOnePass) {
    const auto tone = Sine(440.0, 2.5, 5000);
    for (DitherKind k : kAllKinds) {
        TDitherQuantiser q(k, kRate);
        std::vector<std::uint8_t> bytes;
        for (std::size_t at = 0; at < tone.size(); at += 777)
            q.Push(std::span(tone).subspan(at, std::min<std::size_t>(777, tone.size() - at)), bytes);
        EXPECT_EQ(bytes, QuantiseDithered(tone, k, kRate)) << DitherName(k);
    }
}

TEST(QuantiseDithered, KeepsSamplesOnTheEightBitGridExact) {
    std::vector<float> grid;
    for (int b = 0; b <= 0xFF; ++b) grid.push_back(float((b - 128) / 128.0));
    grid.insert(grid.end(), 1000, 0.0f);  // digital silence
    const auto plain = QuantiseToModuleBytes(grid);
    for (DitherKind k : kAllKinds) EXPECT_EQ(QuantiseDithered(grid, k, kRate), plain) << DitherName(k);
    // Half of it faded: those samples leave the grid and are dithered, the
    // rest keep their bytes.
    auto faded = grid;
    for (std::size_t i = 0; i < 128; ++i) faded[i] *= 0.37f;
    for (DitherKind k : {DitherKind::Tpdf, DitherKind::Shaped}) {
        const auto bytes = QuantiseDithered(faded, k, kRate);
        EXPECT_NE(std::vector(bytes.begin(), bytes.begin() + 128), QuantiseToModuleBytes(std::span(faded).first(128)));
        EXPECT_TRUE(std::equal(bytes.begin() + 128, bytes.end(), plain.begin() + 128)) << DitherName(k);
    }
}

TEST(QuantiseDithered, TheSameSeedGivesTheSameBytes) {
    const auto tone = Sine(440.0, 2.5, 2000);
    for (DitherKind k : {DitherKind::Tpdf, DitherKind::Shaped}) {
        EXPECT_EQ(QuantiseDithered(tone, k, kRate), QuantiseDithered(tone, k, kRate));
        EXPECT_NE(QuantiseDithered(tone, k, kRate, 1), QuantiseDithered(tone, k, kRate, 2));
    }
}

}  // namespace
}  // namespace kx
