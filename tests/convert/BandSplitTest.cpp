// Bands that must add back up to the sound they were split from.
#include "convert/BandSplit.h"
#include "convert/LoopSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kx {
namespace {

constexpr int kRate = 15625;

std::vector<float> Sine(std::size_t n, double hz, double level = 0.5) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = float(level * std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
    return s;
}

double Power(std::span<const float> s) {
    double p = 0;
    for (float x : s) p += double(x) * x;
    return p;
}

TEST(BandFilters, MasksShareEveryFrequency) {
    for (int rate : {7812, 15625, 44100}) {
        const BandFilters bands(rate, ThirdOctaveCrossovers(rate));
        ASSERT_GT(bands.Count(), 10u) << rate;
        for (double hz = 0; hz <= rate / 2.0; hz += 7.3) {
            double sum = 0;
            for (std::size_t b = 0; b < bands.Count(); ++b) {
                const double m = bands.Mask(b, hz);
                ASSERT_GE(m, 0.0);
                ASSERT_LE(m, 1.0);
                sum += m;
            }
            ASSERT_NEAR(sum, 1.0, 1e-12) << hz << " Hz at " << rate;
        }
    }
}

TEST(BandFilters, BandsSumBackToTheSound) {
    const BandFilters bands(kRate, ThirdOctaveCrossovers(kRate));
    // An impulse right at the start tests the zeros beyond the sound; the
    // noise is longer than a block, so the blocks must join.
    std::vector<float> click(300, 0.0f);
    click[3] = 1.0f;
    const struct {
        const char* name;
        std::vector<float> sound;
        std::size_t from, count;
    } cases[] = {
        {"noise over blocks", test::Noise(20000), 0, 20000},
        {"noise, a stretch inside", test::Noise(20000), 7001, 1875},
        {"click at the start", click, 0, 300},
        {"tone", test::PeriodicSound(9000, 100.0), 500, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> sum(c.count, 0.0);
        for (std::size_t b = 0; b < bands.Count(); ++b) {
            const std::vector<float> y = bands.Band(c.sound, b, c.from, c.count);
            ASSERT_EQ(y.size(), c.count);
            for (std::size_t i = 0; i < c.count; ++i) sum[i] += y[i];
        }
        double worst = 0;
        for (std::size_t i = 0; i < c.count; ++i) worst = std::max(worst, std::abs(sum[i] - c.sound[c.from + i]));
        EXPECT_LT(worst, 1e-5);

        // Gains of one on every band give the sound back as well.
        std::vector<float> applied = c.sound;
        bands.Apply(applied, c.from, c.from + c.count,
                    [](std::size_t, std::size_t, std::span<double> g) { std::fill(g.begin(), g.end(), 1.0); });
        worst = 0;
        for (std::size_t i = 0; i < applied.size(); ++i) worst = std::max(worst, double(std::abs(applied[i] - c.sound[i])));
        EXPECT_LT(worst, 1e-5);
    }
}

TEST(BandFilters, ATonePlaysInItsOwnBand) {
    const BandFilters bands(kRate, ThirdOctaveCrossovers(kRate));
    for (double hz : {160.0, 400.0, 1080.0, 2650.0, 6000.0}) {
        SCOPED_TRACE(std::to_string(hz) + " Hz");
        const auto s = Sine(8000, hz);
        const double whole = Power(std::span(s).subspan(2000, 4000));
        for (std::size_t b = 0; b < bands.Count(); ++b) {
            const double p = Power(bands.Band(s, b, 2000, 4000));
            const double m = bands.Mask(b, hz);
            // Its share in each band is about the mask's, squared (the
            // kernel's length blurs the steep masks low down), and a band
            // whose mask does not reach it holds next to nothing.
            if (m == 0.0) EXPECT_LT(p, whole * 1e-5) << "band " << b;
            else EXPECT_NEAR(p / whole, m * m, 0.03) << "band " << b;
        }
    }
}

TEST(BandFilters, GainsActOnTheirOwnBandAndStretch) {
    const BandFilters bands(kRate, ThirdOctaveCrossovers(kRate));
    // Long enough for Apply to join blocks inside the stretch.
    constexpr std::size_t kLength = 24000;
    std::vector<float> s = Sine(kLength, 400.0);
    const auto high = Sine(kLength, 2650.0, 0.25);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] += high[i];
    const std::size_t highBand = [&] {
        std::size_t best = 0;
        for (std::size_t b = 1; b < bands.Count(); ++b)
            if (bands.Mask(b, 2650.0) > bands.Mask(best, 2650.0)) best = b;
        return best;
    }();
    ASSERT_GT(bands.Mask(highBand, 2650.0), 0.5);
    // Only the high partial's bands are doubled, and only from sample 4000.
    std::vector<float> y = s;
    bands.Apply(y, 4000, y.size(), [&](std::size_t b, std::size_t, std::span<double> g) {
        std::fill(g.begin(), g.end(), bands.Mask(b, 2650.0) > 0.0 ? 2.0 : 1.0);
    });
    for (std::size_t i = 0; i < 4000; ++i) ASSERT_EQ(y[i], s[i]) << "before the stretch";
    std::vector<float> want(kLength);
    for (std::size_t i = 0; i < want.size(); ++i) want[i] = s[i] - high[i] + 2 * high[i];
    double worst = 0;
    // The gains act on the bands, not on the sound before they are split,
    // so the change is whole from its first sample (the sound's cut-off end
    // spreads over every band).
    for (std::size_t i = 4000; i < kLength - bands.Reach(); ++i) worst = std::max(worst, double(std::abs(y[i] - want[i])));
    EXPECT_LT(worst, 1e-3);
}

}  // namespace
}  // namespace kx
