// A servo curve made from a slot's sound, as a jaw controller makes one:
// the loudness of the voice's first-formant band (a jaw is open on vowels
// and nearly closed on m, b, p and on hiss), followed with a jaw's attack
// and release, averaged over each page and mapped onto the servo's range.
// It works on the stored sound, so it can run ahead of the servo by the
// servo's own lag instead of trailing the sound as real-time boards do.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kx {

struct ServoFromSoundSettings {
    int LowPercent = -100;     // where the servo rests in silence, -125..125
    int HighPercent = 100;     // where it goes on the loud pages, -125..125
    double BandLowHz = 500;    // the voice band whose loudness opens the jaw
    double BandHighHz = 1500;
    double SpanDb = 25;        // the servo's way spans this much below the loud pages
    double ThresholdDb = -60;  // dB below full scale; quieter is silence, whatever the span
    double AttackMs = 7;       // how fast the jaw follows a rising level
    double ReleaseMs = 25;     // how fast it follows a falling one
    double LagMs = 100;        // how late the servo follows its position; the curve runs this much ahead
    bool HissGate = false;     // hiss (above 3 kHz) over twice the band closes the jaw by the excess
    bool Invert = false;       // loud towards the lowest, silence at the highest
};

// The limits a setting may take.
constexpr int kServoPercentMin = -125;
constexpr int kServoPercentMax = 125;
constexpr double kThresholdDbMin = -90;
constexpr double kSpanDbMin = 1;
constexpr double kSpanDbMax = 90;
constexpr double kBandHzMin = 20;
constexpr double kEnvelopeMsMax = 5000;
constexpr double kLagMsMax = 2000;
// Where the hiss gate listens.
constexpr double kHissHz = 3000;

// "" when every setting lies within its limits, else what is wrong
// ("span 0 dB is outside 1..90"). The band must lie below the Nyquist
// frequency of the rate (0: not checked).
std::string ServoFromSoundProblem(const ServoFromSoundSettings& s, int rate = 0);

// The lag in samples at rate: the curve's page p takes the sound of the
// 256 samples that begin this many samples after the page's own start.
std::size_t LagSamples(double lagMs, int rate);

// One servo byte (127 + percent, so 2..252) per 256-byte page of image, for
// `pages` pages; pages past the image rest as silence does. The image holds
// unsigned 8-bit samples at rate; its marks (0 and 255) count as silence.
// A page at the loud pages' level (the 90th percentile of the pages that
// sound) or above reaches the highest position, one SpanDb below it or
// quieter than ThresholdDb the lowest, those between in proportion to
// their level in dB.
std::vector<std::uint8_t> ServoFromSound(std::span<const std::uint8_t> image, int rate, std::size_t pages,
                                         const ServoFromSoundSettings& s);

// The level of each page as the curve sees it (the band's envelope,
// gated, averaged over the page shifted by the lag), before the mapping:
// for the benchmark and the tests.
std::vector<double> ServoPageLevels(std::span<const std::uint8_t> image, int rate, std::size_t pages,
                                    const ServoFromSoundSettings& s);

}  // namespace kx
