#include "convert/LoopSearch.h"
#include "convert/LoopSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace kx {
namespace {

bool Rising(const std::vector<float>& s, std::size_t i) { return i > 0 && s[i - 1] < 0.0f && s[i] >= 0.0f; }

std::size_t Distance(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

TEST(FindLoopPoints, FindsTheExactSeamOfAWholePeriod) {
    const auto s = test::PeriodicSound(20000, 100.0);
    const struct {
        LoopBorders wanted;
        std::size_t range;
    } cases[] = {{{3013, 15047}, 150}, {{5000, 5350}, 120}, {{4999, 16001}, 400}, {{2560, 12840}, 60}};
    for (const auto& c : cases) {
        const FoundLoop f = FindLoopPoints(s, c.wanted, c.range);
        const LoopBorders b = f.Borders;
        SCOPED_TRACE(testing::Message() << c.wanted.Start << ".." << c.wanted.End << " -> " << b.Start << ".."
                                        << b.End);
        EXPECT_EQ((b.End - b.Start) % 100, 0u);
        EXPECT_TRUE(Rising(s, b.Start));
        EXPECT_TRUE(Rising(s, b.End));
        EXPECT_DOUBLE_EQ(f.Quality, 1.0);
        EXPECT_LE(Distance(b.Start, c.wanted.Start), c.range);
        EXPECT_LE(Distance(b.End, c.wanted.End), c.range);
        // Of the perfect pairs the nearest.
        std::size_t nearest = SIZE_MAX;
        for (std::size_t a = c.wanted.Start - c.range; a <= c.wanted.Start + c.range; ++a)
            for (std::size_t e = c.wanted.End - c.range; e <= c.wanted.End + c.range; ++e)
                if (Rising(s, a) && Rising(s, e) && (e - a) % 100 == 0)
                    nearest = std::min(nearest, Distance(a, c.wanted.Start) + Distance(e, c.wanted.End));
        EXPECT_EQ(Distance(b.Start, c.wanted.Start) + Distance(b.End, c.wanted.End), nearest);
        EXPECT_GE(f.Window, 32u);
        // The sample after the loop's last is the loop's first: played
        // over the seam the sound goes on as it was.
        EXPECT_EQ(s[b.End], s[b.Start]);
    }
}

TEST(FindLoopPoints, MatchesATonePeriodThatIsNoWholeNumber) {
    // 440 Hz at 15625 Hz: 35.51 samples a period; no pair is exact, the
    // best ones nearly are.
    std::vector<float> s(30000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * i / 15625));
    const FoundLoop f = FindLoopPoints(s, {7000, 23000}, 1562);
    EXPECT_GT(f.Quality, 0.999);
    const LoopBorders b = f.Borders;
    // The seam's step is no bigger than a step inside the tone.
    EXPECT_LT(std::abs(s[b.Start] - s[b.End - 1]), 0.5 * 2 * std::numbers::pi * 440.0 / 15625 * 1.05);
}

TEST(FindLoopPoints, WithoutZeroCrossingsMatchesEqualValues) {
    // The same period on a large offset: no crossing anywhere.
    const auto s = test::PeriodicSound(8000, 64.0, 0.2, 0.6);
    const FoundLoop f = FindLoopPoints(s, {1030, 6050}, 100);
    EXPECT_EQ((f.Borders.End - f.Borders.Start) % 64, 0u);
    EXPECT_NEAR(f.Quality, 1.0, 1e-9);
}

TEST(FindLoopPoints, KeepsEveryPhaseAndHandlesTinySounds) {
    const auto s = test::PeriodicSound(1000, 50.0);
    // Wanted borders at or beyond the ends: the start and end phases keep
    // a sample each.
    for (LoopBorders wanted : {LoopBorders{0, 1000}, LoopBorders{0, 5000}, LoopBorders{900, 100}}) {
        const FoundLoop f = FindLoopPoints(s, wanted, 200);
        EXPECT_GE(f.Borders.Start, 1u);
        EXPECT_GT(f.Borders.End, f.Borders.Start);
        EXPECT_LE(f.Borders.End, 999u);
    }
    for (std::size_t n : {0, 1, 2, 3, 4, 5}) {
        const std::vector<float> tiny(n, 0.1f);
        const FoundLoop f = FindLoopPoints(tiny, {1, 3}, 10);
        EXPECT_LE(f.Borders.End, n);
    }
    // Range 0 leaves the borders alone.
    const FoundLoop still = FindLoopPoints(s, {123, 777}, 0);
    EXPECT_EQ(still.Borders, (LoopBorders{123, 777}));
}

TEST(SeamQuality, ScoresSameInvertedAndSilent) {
    auto s = test::PeriodicSound(1000, 50.0);
    EXPECT_DOUBLE_EQ(SeamQuality(s, {200, 700}, 100), 1.0);
    // Half a period further the waveform is no copy: clearly lower.
    EXPECT_LT(SeamQuality(s, {200, 725}, 100), 0.5);
    // The loop's end an inverted copy of what precedes its start.
    std::vector<float> inv(400, 0.0f);
    for (std::size_t i = 0; i < 100; ++i) inv[100 + i] = s[i], inv[300 + i] = -s[i];
    EXPECT_NEAR(SeamQuality(inv, {200, 400}, 100), -1.0, 1e-9);
    EXPECT_EQ(SeamQuality(std::vector<float>(100, 0.0f), {30, 80}, 20), 1.0);
    // Louder by a factor of two: correlated, but not a seamless match.
    std::vector<float> louder = s;
    for (std::size_t i = 500; i < 1000; ++i) louder[i] *= 2.0f;
    EXPECT_NEAR(SeamQuality(louder, {200, 700}, 100), 0.8, 1e-6);
    // Borders out of the sound give 0, not a read past it.
    EXPECT_EQ(SeamQuality(s, {200, 2000}, 100), 0.0);
    EXPECT_EQ(SeamQuality(s, {700, 200}, 100), 0.0);
}

}  // namespace
}  // namespace kx
