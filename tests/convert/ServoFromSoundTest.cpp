// The servo curve made from a sound, against tone bursts and noise whose
// pages are known.
#include "convert/ServoFromSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kRate = 15625;
constexpr std::size_t kPage = 256;
constexpr std::uint8_t kLow = 127 - 100, kHigh = 127 + 100;  // the default range

struct Burst {
    std::size_t fromPage, toPage;  // [from, to)
    double amplitude;              // of 127
    double hz = 1000;              // in the voice band; 0: white noise
    double hissHz = 0, hissAmplitude = 0;  // a second tone, for hiss above the band
};

// Silence with bursts of a tone or of noise, each on whole pages.
Bytes Bursts(std::size_t pages, std::initializer_list<Burst> bursts, int rate = kRate) {
    Bytes b(pages * kPage, 128);
    std::uint32_t seed = 9;
    for (const Burst& u : bursts)
        for (std::size_t i = u.fromPage * kPage; i < u.toPage * kPage; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double white = double(seed >> 8) / double(1u << 23) - 1.0;
            const double v = (u.hz > 0 ? std::sin(2 * M_PI * u.hz * double(i) / rate) : white) +
                             u.hissAmplitude / u.amplitude * std::sin(2 * M_PI * u.hissHz * double(i) / rate);
            b[i] = std::uint8_t(std::lround(128 + u.amplitude * v));
        }
    return b;
}

ServoFromSoundSettings NoLag() {
    ServoFromSoundSettings s;
    s.LagMs = 0;
    return s;
}

double Share(std::uint8_t b) { return (b - kLow) / 200.0; }

TEST(ServoFromSound, OpensOnTheVoiceBandAndRestsInSilence) {
    // The loud pages use the whole range, whatever their level.
    for (double amplitude : {100.0, 30.0}) {
        SCOPED_TRACE(amplitude);
        const Bytes curve = ServoFromSound(Bursts(120, {{20, 60, amplitude}}), kRate, 120, NoLag());
        ASSERT_EQ(curve.size(), 120u);
        for (std::size_t p = 0; p < 20; ++p) EXPECT_EQ(curve[p], kLow) << "silence before, page " << p;
        for (std::size_t p = 22; p < 60; ++p) EXPECT_NEAR(curve[p], kHigh, 2) << "burst, page " << p;
        // 25 ms of release fall the 25 dB of the span in about 72 ms.
        EXPECT_GT(curve[60], kLow) << "the release is gradual";
        for (std::size_t p = 61; p < 66; ++p) EXPECT_LE(curve[p], curve[p - 1]) << "falling, page " << p;
        for (std::size_t p = 66; p < 120; ++p) EXPECT_EQ(curve[p], kLow) << "silence after, page " << p;
    }
}

TEST(ServoFromSound, TonesOutsideTheBandBarelyMoveIt) {
    // The same level at 1 kHz, at 150 Hz and at 5 kHz.
    const Bytes sound = Bursts(90, {{10, 30, 100}, {40, 60, 100, 150}, {70, 90, 100, 5000}});
    ServoFromSoundSettings s = NoLag();
    s.HissGate = false;
    const Bytes curve = ServoFromSound(sound, kRate, 90, s);
    EXPECT_NEAR(curve[20], kHigh, 2);
    EXPECT_LT(Share(curve[50]), 0.3) << "below the band";
    EXPECT_LT(Share(curve[80]), 0.3) << "above the band";
    // A band moved over the low tone opens on it instead.
    s.BandLowHz = 100;
    s.BandHighHz = 200;
    EXPECT_NEAR(ServoFromSound(sound, kRate, 90, s)[50], kHigh, 2);
}

TEST(ServoFromSound, PagesASpanBelowTheLoudOnesRestAndThoseBetweenFollowTheirLevel) {
    // Loud pages at 100, a quieter burst 10 dB below, one 30 dB below.
    const double quiet = 100 * std::pow(10.0, -10.0 / 20), faint = 100 * std::pow(10.0, -30.0 / 20);
    const Bytes sound = Bursts(100, {{5, 45, 100}, {55, 70, quiet}, {80, 95, faint}});
    for (double span : {25.0, 40.0}) {
        SCOPED_TRACE(span);
        ServoFromSoundSettings s = NoLag();
        s.SpanDb = span;
        const Bytes curve = ServoFromSound(sound, kRate, 100, s);
        EXPECT_NEAR(curve[30], kHigh, 2);
        EXPECT_NEAR(Share(curve[62]), (span - 10) / span, 0.03);
        EXPECT_NEAR(Share(curve[88]), std::max(0.0, (span - 30) / span), 0.03);
    }
    // Below the threshold it rests whatever the span.
    ServoFromSoundSettings s = NoLag();
    s.ThresholdDb = -20;
    const Bytes quietOnly = Bursts(40, {{10, 30, 8}});  // about -24 dB
    EXPECT_EQ(ServoFromSound(quietOnly, kRate, 40, s), Bytes(40, kLow));
}

TEST(ServoFromSound, TheLagLandsOnTheAskedSample) {
    // Page p is sent at its own start and reached `lag` later, so it takes
    // the sound that plays from then: the page whose window straddles the
    // burst's start holds the share of the window inside it.
    const struct {
        int rate;
        double lagMs;
    } cases[] = {{kRate, 0}, {kRate, 100}, {kRate, 107}, {kRate, 50}, {7812, 100}, {7812, 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.lagMs) + " ms");
        const std::size_t lag = std::size_t(std::llround(c.lagMs * c.rate / 1000));
        EXPECT_EQ(LagSamples(c.lagMs, c.rate), lag);
        const std::size_t onset = 40 * kPage;
        const Bytes sound = Bursts(80, {{40, 70, 100, 1000.0 * c.rate / kRate}}, c.rate);
        ServoFromSoundSettings s;
        s.LagMs = c.lagMs;
        s.AttackMs = 0;
        s.HissGate = false;
        const std::vector<double> level = ServoPageLevels(sound, c.rate, 80, s);
        const std::size_t straddle = (onset - lag) / kPage;
        const double inside = double((straddle + 1) * kPage + lag - onset) / kPage;
        EXPECT_EQ(level[straddle - 1], 0.0) << "the page before hears silence";
        EXPECT_GT(level[straddle], 0.0);
        EXPECT_NEAR(level[straddle] / level[straddle + 3], inside, 0.08) << "page " << straddle;
    }
}

TEST(ServoFromSound, TheHissGateClosesOnHissButNotOnVowels) {
    // At each rate: a vowel; a fricative whose band alone would open the
    // jaw most of the way, under hiss five times as loud; a vowel whose
    // upper formants are as loud as its band, which the gate lets be.
    const struct {
        int rate;
        double band, hiss;
    } rates[] = {{kRate, 1000, 4500}, {7812, 500, 3400}};
    for (const auto& r : rates) {
        SCOPED_TRACE(r.rate);
        const Bytes sound = Bursts(
            100, {{5, 30, 40, r.band}, {40, 65, 20, r.band, r.hiss, 100}, {75, 95, 40, r.band, r.hiss, 40}}, r.rate);
        ServoFromSoundSettings gated = NoLag(), open = NoLag();
        gated.HissGate = true;
        const Bytes withGate = ServoFromSound(sound, r.rate, 100, gated), without = ServoFromSound(sound, r.rate, 100, open);
        EXPECT_NEAR(withGate[20], kHigh, 2);
        EXPECT_NEAR(without[20], kHigh, 2);
        EXPECT_GT(Share(without[55]), 0.6);
        EXPECT_LT(Share(withGate[55]), Share(without[55]) - 0.2);
        EXPECT_EQ(withGate[85], without[85]);
    }
}

TEST(ServoFromSound, InvertSwapsRestAndLoud) {
    ServoFromSoundSettings s = NoLag();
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
        ServoFromSoundSettings s = NoLag();
        s.LowPercent = c.low;
        s.HighPercent = c.high;
        s.Invert = c.invert;
        const Bytes curve = ServoFromSound(sound, kRate, 30, s);
        const int rest = c.invert ? c.high : c.low, loud = c.invert ? c.low : c.high;
        EXPECT_EQ(curve[0], 127 + rest);
        EXPECT_NEAR(curve[15], 127 + loud, 2);
        for (std::uint8_t b : curve) {
            EXPECT_GE(b, 2);
            EXPECT_LE(b, 252) << "never 0 or 255, which mean no position";
        }
    }
    // Pages past the sound rest, with a lag too; a shorter curve takes the
    // sound's start; the module's marks are no sound.
    const Bytes longer = ServoFromSound(sound, kRate, 4096, ServoFromSoundSettings{});
    ASSERT_EQ(longer.size(), 4096u);
    EXPECT_EQ(longer[4095], kLow);
    EXPECT_EQ(ServoFromSound(sound, kRate, 12, NoLag()).size(), 12u);
    EXPECT_EQ(ServoFromSound(Bytes(3000, 255), kRate, 12, NoLag()), Bytes(12, kLow));
    Bytes marks(3000, 128);
    marks[1000] = 0;
    marks[2000] = 255;
    EXPECT_EQ(ServoFromSound(marks, kRate, 12, NoLag()), Bytes(12, kLow));
    EXPECT_TRUE(ServoFromSound(sound, kRate, 0, NoLag()).empty());
    EXPECT_EQ(ServoFromSound({}, kRate, 5, NoLag()), Bytes(5, kLow));
}

TEST(ServoFromSound, SettingsOutsideTheirLimitsAreNamed) {
    const struct {
        void (*change)(ServoFromSoundSettings&);
        int rate;
        const char* want;
    } cases[] = {
        {[](ServoFromSoundSettings&) {}, 0, ""},
        {[](ServoFromSoundSettings&) {}, 7812, ""},
        {[](ServoFromSoundSettings& s) { s.LowPercent = -125, s.HighPercent = 125; }, 0, ""},
        {[](ServoFromSoundSettings& s) { s.LowPercent = -126; }, 0, "lowest position -126 % is outside -125..125"},
        {[](ServoFromSoundSettings& s) { s.HighPercent = 126; }, 0, "highest position 126 % is outside -125..125"},
        {[](ServoFromSoundSettings& s) { s.ThresholdDb = -90.5; }, 0, "threshold -90.5 dB is outside -90..0"},
        {[](ServoFromSoundSettings& s) { s.ThresholdDb = NAN; }, 0, "threshold nan dB is outside -90..0"},
        {[](ServoFromSoundSettings& s) { s.SpanDb = 0; }, 0, "span 0 dB is outside 1..90"},
        {[](ServoFromSoundSettings& s) { s.BandLowHz = 10; }, 0, "band's low end 10 Hz is outside 20..1e+09"},
        {[](ServoFromSoundSettings& s) { s.BandHighHz = 400; }, 0, "band's high end 400 Hz is outside 500..1e+09"},
        {[](ServoFromSoundSettings& s) { s.BandHighHz = 3600; }, 7812, "band's high end 3600 Hz is outside 500..3515.4"},
        {[](ServoFromSoundSettings& s) { s.BandHighHz = 3600; }, kRate, ""},
        {[](ServoFromSoundSettings& s) { s.AttackMs = -1; }, 0, "attack -1 ms is outside 0..5000"},
        {[](ServoFromSoundSettings& s) { s.ReleaseMs = 5001; }, 0, "release 5001 ms is outside 0..5000"},
        {[](ServoFromSoundSettings& s) { s.LagMs = 2000.5; }, 0, "servo lag 2000.5 ms is outside 0..2000"},
    };
    for (const auto& c : cases) {
        ServoFromSoundSettings s;
        c.change(s);
        EXPECT_EQ(ServoFromSoundProblem(s, c.rate), c.want);
    }
}

}  // namespace
}  // namespace kx
