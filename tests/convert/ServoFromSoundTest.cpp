// The servo curve made from a sound's loudness, against tone bursts whose
// pages are known.
#include "convert/ServoFromSound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kRate = 15625;
constexpr std::size_t kPage = 256;
constexpr std::uint8_t kLow = 127 - 100, kHigh = 127 + 100;  // the default range

struct Burst {
    std::size_t fromPage, toPage;  // [from, to)
    double amplitude;              // of 127
};

// Silence with bursts of a 500 Hz tone, each on whole pages.
Bytes Bursts(std::size_t pages, std::initializer_list<Burst> bursts) {
    Bytes b(pages * kPage, 128);
    for (const Burst& u : bursts)
        for (std::size_t i = u.fromPage * kPage; i < u.toPage * kPage; ++i)
            b[i] = std::uint8_t(std::lround(128 + u.amplitude * std::sin(2 * M_PI * 500.0 * double(i) / kRate)));
    return b;
}

ServoFromSoundSettings NoLead() {
    ServoFromSoundSettings s;
    s.LeadMs = 0;
    return s;
}

TEST(ServoFromSound, HighestDuringABurstAfterTheAttackLowestInSilenceAfterTheRelease) {
    // The loudest part of the sound uses the whole range, whatever its level.
    for (double amplitude : {100.0, 30.0}) {
        SCOPED_TRACE(amplitude);
        const Bytes sound = Bursts(120, {{20, 60, amplitude}});
        const Bytes curve = ServoFromSound(sound, kRate, 120, NoLead());
        ASSERT_EQ(curve.size(), 120u);
        for (std::size_t p = 0; p < 20; ++p) EXPECT_EQ(curve[p], kLow) << "silence before, page " << p;
        // 5 ms of attack: within a percent after five of them (25 ms), on
        // the second page.
        for (std::size_t p = 22; p < 60; ++p) EXPECT_NEAR(curve[p], kHigh, 1) << "burst, page " << p;
        // 60 ms of release fall 40 dB in about 276 ms, 17 pages.
        for (std::size_t p = 60; p < 78; ++p) EXPECT_LE(curve[p], curve[p - 1]) << "falling, page " << p;
        EXPECT_GT(curve[62], kLow) << "the release is gradual";
        for (std::size_t p = 78; p < 120; ++p) EXPECT_EQ(curve[p], kLow) << "silence after, page " << p;
    }
}

TEST(ServoFromSound, TheLeadMovesTheCurveEarlierExactlyToThePage) {
    const struct {
        double leadMs;
        std::size_t pages;
    } cases[] = {{0, 0}, {16.384, 1}, {50, 3}, {100, 6}, {107, 7}, {8.1, 0}};
    const Bytes sound = Bursts(60, {{30, 40, 100}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leadMs);
        EXPECT_EQ(LeadPages(c.leadMs, kRate), int(c.pages));
        ServoFromSoundSettings s;
        s.LeadMs = c.leadMs;
        s.AttackMs = 0;
        s.ReleaseMs = 0;
        const Bytes curve = ServoFromSound(sound, kRate, 60, s);
        for (std::size_t p = 0; p < 60; ++p) {
            const bool inBurst = p + c.pages >= 30 && p + c.pages < 40;
            EXPECT_EQ(curve[p], inBurst ? kHigh : kLow) << "page " << p;
        }
    }
    // At 7812 Hz a page lasts twice as long: 100 ms are 3 pages.
    EXPECT_EQ(LeadPages(100, 7812), 3);
}

TEST(ServoFromSound, BelowTheThresholdTheServoRests) {
    // A loud burst (-0.5 dB) and a quiet one at about -22 dB.
    const Bytes sound = Bursts(80, {{10, 30, 120}, {50, 70, 10}});
    const double quietDb = 20 * std::log10(10.0 / 127), topDb = 20 * std::log10(120.0 / 127);
    const struct {
        double thresholdDb;
        bool quietMoves;
    } cases[] = {{-30, true}, {-40, true}, {-20, false}, {-10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thresholdDb);
        ServoFromSoundSettings s = NoLead();
        s.ThresholdDb = c.thresholdDb;
        s.AttackMs = 0;  // the envelope takes each burst's peak
        const Bytes curve = ServoFromSound(sound, kRate, 80, s);
        EXPECT_NEAR(curve[20], kHigh, 1);
        if (c.quietMoves) {
            // In proportion to its level in dB between threshold and top.
            const double share = (quietDb - c.thresholdDb) / (topDb - c.thresholdDb);
            EXPECT_NEAR(curve[60], 127 - 100 + share * 200, 0.5);
        } else {
            EXPECT_EQ(curve[60], kLow);
        }
    }
    // A threshold above everything leaves the servo at rest.
    ServoFromSoundSettings s = NoLead();
    s.ThresholdDb = -0.01;
    const Bytes quiet = Bursts(20, {{5, 10, 10}});
    EXPECT_EQ(ServoFromSound(quiet, kRate, 20, s), Bytes(20, kLow));
}

TEST(ServoFromSound, InvertSwapsRestAndLoud) {
    ServoFromSoundSettings s = NoLead();
    s.Invert = true;
    s.LowPercent = -20;
    s.HighPercent = 60;
    const Bytes curve = ServoFromSound(Bursts(40, {{10, 20, 100}}), kRate, 40, s);
    EXPECT_EQ(curve[5], 127 + 60) << "silence at the highest";
    EXPECT_NEAR(curve[15], 127 - 20, 1) << "loud towards the lowest";
    EXPECT_EQ(curve[39], 127 + 60);
}

TEST(ServoFromSound, RangeLimitsAndTheCurvesLength) {
    const Bytes sound = Bursts(30, {{10, 20, 120}});
    const struct {
        int low, high;
        bool invert;
    } cases[] = {{-125, 125, false}, {125, -125, false}, {-125, 125, true}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
        ServoFromSoundSettings s = NoLead();
        s.LowPercent = c.low;
        s.HighPercent = c.high;
        s.Invert = c.invert;
        const Bytes curve = ServoFromSound(sound, kRate, 30, s);
        const int rest = c.invert ? c.high : c.low, loud = c.invert ? c.low : c.high;
        EXPECT_EQ(curve[0], 127 + rest);
        EXPECT_NEAR(curve[15], 127 + loud, 1);
        for (std::uint8_t b : curve) {
            EXPECT_GE(b, 2);
            EXPECT_LE(b, 252) << "never 0 or 255, which mean no position";
        }
    }
    // Pages past the sound rest; a shorter curve takes the sound's start;
    // the module's marks are no sound.
    const Bytes longer = ServoFromSound(sound, kRate, 4096, NoLead());
    ASSERT_EQ(longer.size(), 4096u);
    EXPECT_EQ(longer[4095], kLow);
    EXPECT_EQ(ServoFromSound(sound, kRate, 12, NoLead()).size(), 12u);
    EXPECT_EQ(ServoFromSound(Bytes(3000, 255), kRate, 12, NoLead()), Bytes(12, kLow));
    Bytes marks(3000, 128);
    marks[1000] = 0;
    marks[2000] = 255;
    EXPECT_EQ(ServoFromSound(marks, kRate, 12, NoLead()), Bytes(12, kLow));
    EXPECT_TRUE(ServoFromSound(sound, kRate, 0, NoLead()).empty());
    EXPECT_EQ(ServoFromSound({}, kRate, 5, NoLead()), Bytes(5, kLow));
}

TEST(ServoFromSound, SettingsOutsideTheirLimitsAreNamed) {
    const struct {
        void (*change)(ServoFromSoundSettings&);
        const char* want;
    } cases[] = {
        {[](ServoFromSoundSettings&) {}, ""},
        {[](ServoFromSoundSettings& s) { s.LowPercent = -125, s.HighPercent = 125; }, ""},
        {[](ServoFromSoundSettings& s) { s.LowPercent = -126; }, "lowest position -126 % is outside -125..125"},
        {[](ServoFromSoundSettings& s) { s.HighPercent = 126; }, "highest position 126 % is outside -125..125"},
        {[](ServoFromSoundSettings& s) { s.ThresholdDb = -90.5; }, "threshold -90.5 dB is outside -90..0"},
        {[](ServoFromSoundSettings& s) { s.ThresholdDb = 0.5; }, "threshold 0.5 dB is outside -90..0"},
        {[](ServoFromSoundSettings& s) { s.ThresholdDb = NAN; }, "threshold nan dB is outside -90..0"},
        {[](ServoFromSoundSettings& s) { s.AttackMs = -1; }, "attack -1 ms is outside 0..5000"},
        {[](ServoFromSoundSettings& s) { s.ReleaseMs = 5001; }, "release 5001 ms is outside 0..5000"},
        {[](ServoFromSoundSettings& s) { s.LeadMs = 2000.5; }, "lead 2000.5 ms is outside 0..2000"},
    };
    for (const auto& c : cases) {
        ServoFromSoundSettings s;
        c.change(s);
        EXPECT_EQ(ServoFromSoundProblem(s), c.want);
    }
}

}  // namespace
}  // namespace kx
