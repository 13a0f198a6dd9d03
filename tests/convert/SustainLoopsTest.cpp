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

// Two partials on whole periods of 2000 samples, each fading at its own
// rate (dB a second): the low one slowly, the high one fast.
std::vector<float> TwoFades(double lowDbPerS, double highDbPerS, std::size_t n = 4 * kRate) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        s[i] = float(0.4 * std::pow(10.0, -lowDbPerS * t / 20) * std::sin(2 * std::numbers::pi * 312.5 * t) +
                     0.2 * std::pow(10.0, -highDbPerS * t / 20) * std::sin(2 * std::numbers::pi * 1953.125 * t + 1));
    }
    return s;
}
constexpr double kLowHz = 312.5, kHighHz = 1953.125;

// The partial's amplitude over the 2000 samples from `at`.
double PartialAt(const std::vector<float>& y, std::size_t at, double hz) {
    double re = 0, im = 0;
    for (std::size_t i = 0; i < 2000; ++i) {
        re += y[at + i] * std::cos(2 * std::numbers::pi * hz * double(i) / kRate);
        im += y[at + i] * std::sin(2 * std::numbers::pi * hz * double(i) / kRate);
    }
    return 2 * std::hypot(re, im) / 2000;
}
double Db(double ratio) { return 20 * std::log10(ratio); }

std::size_t BandOf(const BandFilters& bands, double hz) {
    std::size_t best = 0;
    for (std::size_t b = 1; b < bands.Count(); ++b)
        if (bands.Mask(b, hz) > bands.Mask(best, hz)) best = b;
    return best;
}

TEST(BandDecayRamp, LevelsEachPartialByItsOwnFade) {
    const auto s = TwoFades(3.0, 9.0);
    const LoopBorders loop{kRate, 3 * kRate};
    const BandFilters bands(kRate, ThirdOctaveCrossovers(kRate));
    const auto steps = LoopBandStepsDb(s, loop, kRate, bands, 24.0);
    ASSERT_EQ(steps.size(), bands.Count());
    EXPECT_NEAR(steps[BandOf(bands, kLowHz)], 6.0, 0.1);
    EXPECT_NEAR(steps[BandOf(bands, kHighHz)], 18.0, 0.1);
    EXPECT_DOUBLE_EQ(steps[BandOf(bands, 5000.0)], LoopLevelStepDb(s, loop, kRate)) << "a band with nothing in it";
    EXPECT_DOUBLE_EQ(LoopBandStepsDb(s, loop, kRate, bands, 12.0)[BandOf(bands, kHighHz)], 12.0) << "held to the limit";

    auto y = s;
    ApplyBandDecayRamp(y, loop, kRate, 24.0);
    const std::size_t last = loop.End - 2000;
    for (double hz : {kLowHz, kHighHz}) {
        SCOPED_TRACE(std::to_string(hz) + " Hz");
        EXPECT_NEAR(Db(PartialAt(y, loop.Start, hz) / PartialAt(y, last, hz)), 0.0, 0.1) << "the loop ends as it starts";
    }
    // One gain for the whole sound levels the loud partial and leaves the
    // fast one to jump at the seam.
    auto one = s;
    ApplyDecayRamp(one, loop, LoopLevelStepDb(s, loop, kRate));
    EXPECT_GT(Db(PartialAt(one, loop.Start, kHighHz) / PartialAt(one, last, kHighHz)), 6.0);

    for (std::size_t i = 0; i < loop.Start; ++i) ASSERT_EQ(y[i], s[i]) << "the start phase stays";
    // The end phase goes on at each band's last gain.
    const std::size_t after = loop.End + 4000;
    EXPECT_NEAR(Db(PartialAt(y, after, kLowHz) / PartialAt(s, after, kLowHz)), 6.0, 0.1);
    EXPECT_NEAR(Db(PartialAt(y, after, kHighHz) / PartialAt(s, after, kHighHz)), 18.0, 0.1);
}

TEST(BandDecayRamp, ASoundWhoseBandsFadeAlikeGetsTheWholeSoundsRamp) {
    // Steady, fading and swelling alike in every partial: the bands' ramp
    // is the one ramp of the whole sound, and a steady sound stays as it was.
    for (double dbPerS : {0.0, 3.0, -2.0}) {
        SCOPED_TRACE(std::to_string(dbPerS) + " dB/s");
        auto s = test::PeriodicSound(4 * kRate, 100.0);
        for (std::size_t i = 0; i < s.size(); ++i) s[i] *= float(std::pow(10.0, -dbPerS * double(i) / kRate / 20));
        const LoopBorders loop{3000, 3000 + 300 * 100};
        auto bandwise = s, whole = s;
        ApplyBandDecayRamp(bandwise, loop, kRate, 24.0);
        ApplyDecayRamp(whole, loop, LoopLevelStepDb(s, loop, kRate));
        double worst = 0, changed = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            worst = std::max(worst, double(std::abs(bandwise[i] - whole[i])));
            changed = std::max(changed, double(std::abs(bandwise[i] - s[i])));
        }
        EXPECT_LT(worst, 1e-3);
        if (dbPerS == 0.0) EXPECT_LT(changed, 1e-3);
        else EXPECT_GT(changed, 0.05);
    }
}

TEST(PrepareLoopSound, TheBandRampComesOnlyWhereTheRuleSaysTheLoopSteps) {
    const auto s = TwoFades(3.0, 9.0);
    const LoopBorders longLoop{kRate, 3 * kRate};
    // Its first 83 ms against the next: the whole sound steps by under a
    // dB, its high partial by more.
    const LoopBorders shortLoop{kRate, kRate + kRate / 6};
    ASSERT_LT(std::abs(LoopLevelStepDb(s, shortLoop, kRate)), kDecayRampAutoDb);
    const struct {
        DecayRamp ramp;
        LoopBorders loop;
        bool applied;
    } cases[] = {
        {DecayRamp::Off, longLoop, false},
        {DecayRamp::Auto, shortLoop, false},
        {DecayRamp::Auto, longLoop, true},
        {DecayRamp::On, shortLoop, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.ramp)) + ", loop of " + std::to_string(c.loop.End - c.loop.Start));
        SplitSettings settings;
        settings.Ramp = c.ramp;
        std::vector<float> y = s;
        PrepareLoopSound(y, c.loop, settings);
        if (!c.applied) {
            EXPECT_EQ(y, s);
            continue;
        }
        EXPECT_NE(y, s);
        for (std::size_t i = 0; i < c.loop.Start; ++i) ASSERT_EQ(y[i], s[i]);
        if (c.loop.End - c.loop.Start > 4000) {
            const std::size_t last = c.loop.End - 2000;
            EXPECT_NEAR(Db(PartialAt(y, c.loop.Start, kHighHz) / PartialAt(y, last, kHighHz)), 0.0, 0.1);
        }
    }
}

TEST(FindSustainLoops, EndsWhereTheLevelMatchesItsStart) {
    // A tone that swells and fades by 1.5 dB every 0.7 s: every loop of
    // whole periods correlates alike, so the level decides; the loop
    // should play as loud before its seam as after it.
    auto s = test::PeriodicSound(4 * kRate, 100.0);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] *= float(std::pow(10.0, 1.5 * std::sin(2 * std::numbers::pi * double(i) / kRate / 0.7) / 20));
    const auto found = FindSustainLoops(s, kRate, 1);
    ASSERT_EQ(found.size(), 1u);
    const LoopBorders b = found[0].Borders;
    const std::size_t w = std::size_t(0.12 * kRate);
    double first = 0, last = 0;
    for (std::size_t i = 0; i < w; ++i) {
        first += double(s[b.Start + i]) * s[b.Start + i];
        last += double(s[b.End - w + i]) * s[b.End - w + i];
    }
    // The starts tried lie tens of ms apart, so the best misses the swell's
    // top by a little; a loop that looks at its continuation alone misses
    // by 0.8 dB.
    EXPECT_NEAR(10 * std::log10(first / last), 0.0, 0.4) << b.Start << ".." << b.End;
    EXPECT_NEAR(found[0].LevelStepDb, 0.0, 0.2);
}

TEST(FindSustainLoops, KeepsEveryPartialOfABellInPhase) {
    // Inharmonic partials dying away at their own rates: a loop that keeps
    // the loud ones in phase and not the one that has faded most dips that
    // one in the crossfade once the band ramp has lifted it back.
    const double hz[] = {400, 1080, 1720, 2650}, tau[] = {2.5, 1.4, 0.9, 0.5}, amp[] = {1, 0.6, 0.4, 0.3};
    std::vector<float> s(4 * kRate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (int k = 0; k < 4; ++k) v += amp[k] * std::exp(-t / tau[k]) * std::sin(2 * std::numbers::pi * hz[k] * t + k);
        s[i] = float(0.4 * std::min(1.0, t / 0.005) * v);
    }
    const auto found = FindSustainLoops(s, kRate, 1);
    ASSERT_EQ(found.size(), 1u);
    const double seconds = double(found[0].Borders.End - found[0].Borders.Start) / kRate;
    for (double f : hz) EXPECT_LT(std::abs(std::remainder(seconds * f, 1.0)), 0.1) << f << " Hz in a loop of " << seconds << " s";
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
