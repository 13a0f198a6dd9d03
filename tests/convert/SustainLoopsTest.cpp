// The loop search over a whole sustain and the decay ramp.
#include "convert/LoopSplit.h"
#include "convert/SustainLoops.h"
#include "convert/LoopSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kx {
namespace {

constexpr int kRate = 15625;

std::vector<float> Enveloped(std::vector<float> s, double attackS, double holdS, double releaseS, double leadS = 0.2) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate - leadS;
        double g = t < 0 ? 0 : t < attackS ? t / attackS : t < attackS + holdS ? 1 : 1 - (t - attackS - holdS) / releaseS;
        s[i] *= float(std::max(g, 0.0));
    }
    return s;
}

TEST(FindSustain, LiesBetweenTheAttackAndTheRelease) {
    // 0.2 s of silence, 0.1 s of attack, 2 s held, 0.5 s of release.
    const auto s = Enveloped(test::PeriodicSound(std::size_t(3.0 * kRate), 100.0), 0.1, 2.0, 0.5);
    const SustainPart p = FindSustain(s, kRate);
    // Within 3 dB of the top from 71 % of the attack; within 20 dB until
    // 90 % of the release.
    EXPECT_NEAR(double(p.Begin) / kRate, 0.2 + 0.071, 0.015);
    EXPECT_NEAR(double(p.End) / kRate, 0.2 + 0.1 + 2.0 + 0.45, 0.015);
}

// dB of the loop's first 2000 samples over its last 2000: 20 whole periods
// of the test tone each, so nothing but the level counts.
double EdgeStepDb(const std::vector<float>& y, LoopBorders loop) {
    double first = 0, last = 0;
    for (std::size_t i = 0; i < 2000; ++i) {
        first += double(y[loop.Start + i]) * y[loop.Start + i];
        last += double(y[loop.End - 2000 + i]) * y[loop.End - 2000 + i];
    }
    return 10 * std::log10(first / last);
}

TEST(FindSustainLoops, RanksDistinctLoopsOfWholePeriods) {
    const auto s = test::PeriodicSound(3 * kRate, 100.0);
    const auto found = FindSustainLoops(s, kRate, 4);
    ASSERT_EQ(found.size(), 4u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const LoopBorders b = found[i].Borders;
        SCOPED_TRACE(std::to_string(b.Start) + ".." + std::to_string(b.End));
        EXPECT_EQ((b.End - b.Start) % 100, 0u) << "whole periods";
        EXPECT_GT(found[i].Correlation, 0.999);
        EXPECT_GE(b.End - b.Start, std::size_t(0.12 * kRate));
        if (i > 0) {
            EXPECT_LE(found[i].Score, found[i - 1].Score);
            const auto far = [](std::size_t x, std::size_t y) { return (x > y ? x - y : y - x) >= kRate / 100; };
            EXPECT_TRUE(far(b.Start, found[0].Borders.Start) || far(b.End, found[0].Borders.End));
        }
    }
    EXPECT_TRUE(FindSustainLoops(s, kRate, 0).empty());
    EXPECT_TRUE(FindSustainLoops(std::span(s).first(kRate / 4), kRate, 3).empty()) << "too short for 120 ms";
}

TEST(FindSustainLoops, SeesSlowBeating) {
    // Two partials 4 Hz apart beat four times a second. Any whole number
    // of the tone's periods matches over a few periods; only whole beats
    // match over 120 ms, and then the level does not step either.
    std::vector<float> s(6 * kRate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = float(0.3 * std::sin(2 * std::numbers::pi * 312.5 * t) + 0.3 * std::sin(2 * std::numbers::pi * 316.5 * t));
    }
    const auto found = FindSustainLoops(s, kRate, 3);
    ASSERT_EQ(found.size(), 3u);
    for (const LoopCandidate& c : found) {
        const double beats = double(c.Borders.End - c.Borders.Start) / (0.25 * kRate);
        EXPECT_NEAR(beats, std::round(beats), 0.03) << "a loop of " << beats << " beats";
        EXPECT_NEAR(c.LevelStepDb, 0.0, 0.1);
    }
}

TEST(DecayRamp, LevelsADecayingLoopAndCarriesOnIntoTheEndPhase) {
    // A tone losing 3 dB a second.
    auto s = test::PeriodicSound(4 * kRate, 100.0);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] *= float(std::pow(10.0, -3.0 * double(i) / kRate / 20));
    const LoopBorders loop{kRate, 3 * kRate};
    const double step = LoopLevelStepDb(s, loop, kRate);
    EXPECT_NEAR(step, 6.0, 0.1) << "the loop's first 120 ms against those after it";
    SplitSettings settings;
    for (const auto& [ramp, want] : {std::pair{DecayRamp::Off, 0.0}, std::pair{DecayRamp::On, step},
                                     std::pair{DecayRamp::Auto, step}}) {
        settings.Ramp = ramp;
        EXPECT_DOUBLE_EQ(DecayRampDb(s, loop, settings), want);
    }
    // Auto leaves a loop that steps by a dB or less.
    settings.Ramp = DecayRamp::Auto;
    EXPECT_EQ(DecayRampDb(s, {kRate, kRate + kRate / 3}, settings), 0.0);

    auto y = s;
    ApplyDecayRamp(y, loop, step);
    EXPECT_NEAR(EdgeStepDb(s, loop), 6.0 - 3.0 * 2000 / kRate, 0.05);
    EXPECT_NEAR(EdgeStepDb(y, loop), 0.0, 0.05) << "the loop holds its level, so its seam does not step";
    for (std::size_t i = 0; i < loop.Start; ++i) ASSERT_EQ(y[i], s[i]) << "the start phase stays";
    const double last = double(y[loop.End - 1]) / s[loop.End - 1];
    for (std::size_t i = loop.End; i < s.size(); i += 997) {
        if (s[i] != 0.0f) {
            ASSERT_NEAR(double(y[i]) / s[i], last, 1e-4) << "the end phase goes on at the loop's gain";
        }
    }
}

TEST(SplitIntoPhases, TheSustainSearchUsesItsBestCandidate) {
    auto s = test::PeriodicSound(3 * kRate, 100.0);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] *= float(std::pow(10.0, -4.0 * double(i) / kRate / 20));
    SplitSettings settings;
    settings.Sustain = true;
    settings.Candidates = 3;
    settings.Ramp = DecayRamp::Auto;
    const SplitResult r = SplitIntoPhases(s, settings);
    ASSERT_TRUE(r.Ok()) << r.Error;
    ASSERT_EQ(r.Candidates.size(), 3u);
    EXPECT_EQ(r.Borders, r.Candidates[0].Borders);
    EXPECT_GT(r.RampDb, 1.0);
    EXPECT_NEAR(EdgeStepDb(r.Prepared, r.Borders), 0.0, 0.05);
    EXPECT_NE(SplitSummary(r, kRate).find(", decay ramp +"), std::string::npos);
}

}  // namespace
}  // namespace kx
