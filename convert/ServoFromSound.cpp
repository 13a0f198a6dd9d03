#include "ServoFromSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kx {
namespace {

constexpr std::size_t kPage = 256;
constexpr double kHissMargin = 2.0;

// The share of the distance to its input an envelope covers per sample, for
// a time constant of ms; 0 ms follows at once.
double Coefficient(double ms, int rate) {
    // ms * rate / 1000 is the time constant in samples: 5 ms at 16000 is 80 samples, so each one
    // covers 1 - exp(-1/80), about 1.2 percent of the distance.
    if (ms <= 0 || rate <= 0) return 1.0;
    return 1.0 - std::exp(-1000.0 / (ms * rate));
}

std::string Outside(const char* what, double v, const char* unit, double lo, double hi) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %g%s is outside %g..%g", what, v, unit, lo, hi);
    return text;
}

// A second-order Butterworth section (the audio cookbook's).
class TBiquad {
public:
    TBiquad(bool highPass, double hz, int rate) {
        const double w = 2 * std::numbers::pi * hz / rate, alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w);
        const double a0 = 1 + alpha;
        b0_ = (highPass ? (1 + c) / 2 : (1 - c) / 2) / a0;
        b1_ = (highPass ? -(1 + c) : 1 - c) / a0;
        b2_ = b0_;
        a1_ = -2 * c / a0;
        a2_ = (1 - alpha) / a0;
    }
    double Step(double v) {
        const double y = b0_ * v + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_, x1_ = v, y2_ = y1_, y1_ = y;
        return y;
    }

private:
    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// An envelope follower: rises with one time constant, falls with another.
class TEnvelope {
public:
    TEnvelope(double attack, double release) : attack_(attack), release_(release) {}
    double Step(double v) {
        const double a = std::abs(v);
        env_ += (a > env_ ? attack_ : release_) * (a - env_);
        return env_;
    }

private:
    double attack_, release_, env_ = 0;
};

}  // namespace

std::string ServoFromSoundProblem(const ServoFromSoundSettings& s, int rate) {
    const auto out = [](double v, double lo, double hi) { return !(v >= lo && v <= hi); };  // NaN too
    if (out(s.LowPercent, kServoPercentMin, kServoPercentMax))
        return Outside("lowest position", s.LowPercent, " %", kServoPercentMin, kServoPercentMax);
    if (out(s.HighPercent, kServoPercentMin, kServoPercentMax))
        return Outside("highest position", s.HighPercent, " %", kServoPercentMin, kServoPercentMax);
    const double nyquist = rate > 0 ? rate * 0.45 : 1e9;
    if (out(s.BandLowHz, kBandHzMin, nyquist)) return Outside("band's low end", s.BandLowHz, " Hz", kBandHzMin, nyquist);
    if (out(s.BandHighHz, s.BandLowHz, nyquist))
        return Outside("band's high end", s.BandHighHz, " Hz", s.BandLowHz, nyquist);
    if (out(s.SpanDb, kSpanDbMin, kSpanDbMax)) return Outside("span", s.SpanDb, " dB", kSpanDbMin, kSpanDbMax);
    if (out(s.ThresholdDb, kThresholdDbMin, 0)) return Outside("threshold", s.ThresholdDb, " dB", kThresholdDbMin, 0);
    if (out(s.AttackMs, 0, kEnvelopeMsMax)) return Outside("attack", s.AttackMs, " ms", 0, kEnvelopeMsMax);
    if (out(s.ReleaseMs, 0, kEnvelopeMsMax)) return Outside("release", s.ReleaseMs, " ms", 0, kEnvelopeMsMax);
    if (out(s.LagMs, 0, kLagMsMax)) return Outside("servo lag", s.LagMs, " ms", 0, kLagMsMax);
    return "";
}

std::size_t LagSamples(double lagMs, int rate) {
    if (!(lagMs > 0) || rate <= 0) return 0;
    return std::size_t(std::llround(lagMs * rate / 1000.0));
}

std::vector<double> ServoPageLevels(std::span<const std::uint8_t> image, int rate, std::size_t pages,
                                    const ServoFromSoundSettings& s) {
    std::vector<double> level(pages, 0.0);
    if (rate <= 0) return level;
    const std::size_t lag = LagSamples(s.LagMs, rate);
    // Only what some page will see: its own 256 samples, shifted by the lag.
    const std::size_t n = std::min(image.size(), pages * kPage + lag);
    const double nyquist = rate * 0.45;
    // Fourth order: two sections at each edge of the band.
    const double low = std::min(s.BandLowHz, nyquist), high = std::min(s.BandHighHz, nyquist);
    TBiquad band[] = {{true, low, rate}, {true, low, rate}, {false, high, rate}, {false, high, rate}};
    TBiquad hissBand[] = {{true, kHissHz, rate}, {true, kHissHz, rate}};
    const bool gate = s.HissGate && kHissHz < nyquist;
    const double attack = Coefficient(s.AttackMs, rate), release = Coefficient(s.ReleaseMs, rate);
    TEnvelope bandEnvelope(attack, release), hissEnvelope(attack, release);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = image[i];
        const double x = (b == 0 || b == 255) ? 0.0 : (int(b) - 128) / 127.0;
        double y = x;
        for (TBiquad& f : band) y = f.Step(y);
        double v = bandEnvelope.Step(y);
        if (gate) {
            // s, sh and f: much energy above 3 kHz and little in the band.
            // The band's level loses what the hiss has over twice its own
            // (a vowel's upper formants, as of "ee", reach about that).
            double h = x;
            for (TBiquad& f : hissBand) h = f.Step(h);
            const double hiss = hissEnvelope.Step(h);
            if (hiss > kHissMargin * v) v *= kHissMargin * v / hiss;
        }
        if (i >= lag) level[(i - lag) / kPage] += v / double(kPage);
    }
    return level;
}

std::vector<std::uint8_t> ServoFromSound(std::span<const std::uint8_t> image, int rate, std::size_t pages,
                                         const ServoFromSoundSettings& s) {
    const std::vector<double> level = ServoPageLevels(image, rate, pages, s);
    const double floorLevel = std::pow(10.0, s.ThresholdDb / 20);
    // The loud pages' level: a few louder pages (a shout, a click) do not
    // squeeze the rest of the speech into the bottom of the way.
    std::vector<double> sounding;
    for (double v : level)
        if (v > floorLevel) sounding.push_back(v);
    double loud = 0;
    if (!sounding.empty()) {
        const std::size_t k = sounding.size() * 9 / 10;
        std::nth_element(sounding.begin(), sounding.begin() + std::ptrdiff_t(k), sounding.end());
        loud = sounding[k];
    }
    const double top = loud > 0 ? 20 * std::log10(loud) : -HUGE_VAL;
    const auto share = [&](double v) {
        if (!(v > floorLevel) || !(loud > 0)) return 0.0;
        return std::clamp((20 * std::log10(v) - (top - s.SpanDb)) / s.SpanDb, 0.0, 1.0);
    };
    const auto byteOf = [&](double v) {
        const double f = s.Invert ? 1.0 - share(v) : share(v);
        const long p = std::lround(s.LowPercent + f * (s.HighPercent - s.LowPercent));
        return std::uint8_t(127 + std::clamp<long>(p, kServoPercentMin, kServoPercentMax));
    };
    std::vector<std::uint8_t> curve(pages);
    for (std::size_t p = 0; p < pages; ++p) curve[p] = byteOf(level[p]);
    return curve;
}

}  // namespace kx
