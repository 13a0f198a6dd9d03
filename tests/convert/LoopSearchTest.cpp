#include "convert/LoopSearch.h"
#include "convert/LoopSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kx {
namespace {

bool Rising(const std::vector<float>& s, std::size_t i) { return i > 0 && s[i - 1] < 0.0f && s[i] >= 0.0f; }

std::size_t Distance(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

// How far s[i] leaves the straight line through the two samples before it.
double OwnBend(const std::vector<float>& s, std::size_t i) { return std::abs(s[i] - (2.0 * s[i - 1] - s[i - 2])); }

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
        EXPECT_DOUBLE_EQ(f.Quality, 1.0);
        EXPECT_LE(Distance(b.Start, c.wanted.Start), c.range);
        EXPECT_LE(Distance(b.End, c.wanted.End), c.range);
        EXPECT_GE(f.Window, 32u);
        // The samples after the loop's last are the loop's first: played
        // over the seam the sound goes on as it was.
        EXPECT_EQ(s[b.End], s[b.Start]);
        EXPECT_EQ(s[b.End - 1], s[b.Start - 1]);
        // Where in the period it cuts: where the sound bends no more than
        // usual, so that leaving the loop is as smooth as going round it.
        std::vector<double> bends;
        for (std::size_t i = 2; i < 102; ++i) bends.push_back(OwnBend(s, i));
        std::nth_element(bends.begin(), bends.begin() + 50, bends.end());
        EXPECT_LE(OwnBend(s, b.Start), bends[50] * 1.0001);
    }
}

TEST(FindLoopPoints, KeepsTheNearestCrossingsWhereTheyAreAlreadySmooth) {
    // A pure tone barely bends at its crossings: of the exact pairs the
    // nearest, at rising crossings.
    std::vector<float> s(20000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.5 * std::sin(2 * std::numbers::pi * double(i % 50) / 50.0));
    const LoopBorders wanted{3013, 15047};
    const FoundLoop f = FindLoopPoints(s, wanted, 150);
    EXPECT_TRUE(Rising(s, f.Borders.Start));
    EXPECT_TRUE(Rising(s, f.Borders.End));
    EXPECT_EQ(f.Borders, (LoopBorders{3000, 15050}));
}

// The seam's bend against the tone's own usual bend, for tones whose period
// is no whole number and drifts: the crossings alone miss by a fraction of
// a sample, or lie where the waveform bends hard.
TEST(FindLoopPoints, SeamsOfDriftingTonesBendNoMoreThanTheSound) {
    const auto vibrato = [](std::size_t n) {
        std::vector<float> s(n);
        double phase = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            phase += 2 * std::numbers::pi * 440.0 * (1.0 + 0.015 * std::sin(2 * std::numbers::pi * 5.5 * i / 15625)) /
                     15625;
            s[i] = float(0.4 * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase)));
        }
        return s;
    };
    const auto wandering = [](std::size_t n) {
        std::vector<float> s(n);
        double phase = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            phase += 2 * std::numbers::pi * 45.0 * (1.0 + 0.03 * std::sin(2 * std::numbers::pi * 0.3 * i / 15625)) /
                     15625;
            double v = 0.0;
            for (int k = 1; k <= 12; ++k) v += std::sin(k * phase + 0.4 * k) / k;
            s[i] = float(0.35 * v);
        }
        return s;
    };
    const std::vector<float> sounds[] = {vibrato(3 * 15625), wandering(3 * 15625)};
    for (const auto& s : sounds) {
        const FoundLoop f = FindLoopPoints(s, {9375, 37500}, 1562);
        const auto [a, b] = f.Borders;
        std::vector<double> bends;
        for (std::size_t i = a + 2; i < b; ++i) bends.push_back(OwnBend(s, i));
        std::nth_element(bends.begin(), bends.begin() + bends.size() / 2, bends.end());
        const double usual = bends[bends.size() / 2];
        SCOPED_TRACE(testing::Message() << a << ".." << b << " usual bend " << usual);
        // Round the loop, and out of it into the end phase.
        EXPECT_LE(std::abs(s[a] - (2.0 * s[b - 1] - s[b - 2])), 2 * usual);
        EXPECT_LE(OwnBend(s, b), 2 * usual);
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
