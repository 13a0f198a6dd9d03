/*
 * Follows the loudness of stored samples and turns it into one servo byte per page. ServoFromSound
 * runs an envelope over the image, keeps its peak in each page, scales the peaks in dB against the
 * loudest page and moves the result earlier by LeadPages. It does not call ServoFromSoundProblem,
 * so checking the settings is left to the caller.
 */
#include "ServoFromSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kx {
namespace {

constexpr std::size_t kPage = 256;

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

}  // namespace

std::string ServoFromSoundProblem(const ServoFromSoundSettings& s) {
    const auto out = [](double v, double lo, double hi) { return !(v >= lo && v <= hi); };  // NaN too
    if (out(s.LowPercent, kServoPercentMin, kServoPercentMax))
        return Outside("lowest position", s.LowPercent, " %", kServoPercentMin, kServoPercentMax);
    if (out(s.HighPercent, kServoPercentMin, kServoPercentMax))
        return Outside("highest position", s.HighPercent, " %", kServoPercentMin, kServoPercentMax);
    if (out(s.ThresholdDb, kThresholdDbMin, 0)) return Outside("threshold", s.ThresholdDb, " dB", kThresholdDbMin, 0);
    if (out(s.AttackMs, 0, kEnvelopeMsMax)) return Outside("attack", s.AttackMs, " ms", 0, kEnvelopeMsMax);
    if (out(s.ReleaseMs, 0, kEnvelopeMsMax)) return Outside("release", s.ReleaseMs, " ms", 0, kEnvelopeMsMax);
    if (out(s.LeadMs, 0, kLeadMsMax)) return Outside("lead", s.LeadMs, " ms", 0, kLeadMsMax);
    return "";
}

int LeadPages(double leadMs, int rate) {
    if (!(leadMs > 0) || rate <= 0) return 0;
    // 100 ms at 16000 is 1600 samples or 6.25 pages, rounded to 6.
    return int(std::lround(leadMs * rate / (1000.0 * kPage)));
}

std::vector<std::uint8_t> ServoFromSound(std::span<const std::uint8_t> image, int rate, std::size_t pages,
                                         const ServoFromSoundSettings& s) {
    // The envelope's highest value within each page.
    const std::size_t soundPages = std::min(pages, (image.size() + kPage - 1) / kPage);
    std::vector<double> level(pages, 0.0);
    const double attack = Coefficient(s.AttackMs, rate), release = Coefficient(s.ReleaseMs, rate);
    // The envelope runs on across page borders, so the release of a loud page still counts in the
    // next.
    double env = 0;
    for (std::size_t i = 0; i < std::min(image.size(), soundPages * kPage); ++i) {
        const std::uint8_t b = image[i];
        const double x = (b == 0 || b == 255) ? 0.0 : std::abs(int(b) - 128) / 127.0;
        env += (x > env ? attack : release) * (x - env);
        level[i / kPage] = std::max(level[i / kPage], env);
    }

    // Level in dB between the threshold and the loudest page, as a share of
    // the servo's way.
    const double peak = level.empty() ? 0.0 : *std::max_element(level.begin(), level.end());
    // Minus infinity for a silent sound puts top below the threshold, so each share is 0 and the
    // division by top - ThresholdDb is not reached.
    const double top = peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
    const auto share = [&](double v) {
        // With the loudest page at -10 dB and a threshold of -40, a page at -25 gives (-25 + 40) /
        // 30 = 0.5.
        if (v <= 0 || top <= s.ThresholdDb) return 0.0;
        // Below the threshold the share is negative: the servo rests.
        return std::clamp((20 * std::log10(v) - s.ThresholdDb) / (top - s.ThresholdDb), 0.0, 1.0);
    };
    const auto byteOf = [&](double v) {
        const double f = s.Invert ? 1.0 - share(v) : share(v);
        const long p = std::lround(s.LowPercent + f * (s.HighPercent - s.LowPercent));
        return std::uint8_t(127 + std::clamp<long>(p, kServoPercentMin, kServoPercentMax));
    };

    std::vector<std::uint8_t> curve(pages);
    const std::size_t lead = std::size_t(LeadPages(s.LeadMs, rate));
    // Page p takes the level lead pages later, and the last lead pages rest. The first lead levels
    // drop out of the curve but still count in the peak above.
    for (std::size_t p = 0; p < pages; ++p) curve[p] = byteOf(p + lead < pages ? level[p + lead] : 0.0);
    return curve;
}

}  // namespace kx
