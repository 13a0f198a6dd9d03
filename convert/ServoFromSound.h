// A servo curve made from the loudness of a slot's sound, as jaw and motion
// controllers make one: an envelope follower with a threshold, mapped onto
// the servo's range. It works on the stored sound, so it can lead the servo
// by the servo's own lag instead of trailing the sound.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kx {

struct ServoFromSoundSettings {
    int LowPercent = -100;     // where the servo rests in silence, -125..125
    int HighPercent = 100;     // where it goes at the loudest, -125..125
    double ThresholdDb = -40;  // dB below full scale; quieter counts as silence
    double AttackMs = 5;       // how fast the envelope rises
    double ReleaseMs = 60;     // how fast it falls
    double LeadMs = 100;       // the curve moves this much before the sound
    bool Invert = false;       // loud towards the lowest, silence at the highest
};

// The limits a setting may take.
constexpr int kServoPercentMin = -125;
constexpr int kServoPercentMax = 125;
constexpr double kThresholdDbMin = -90;
constexpr double kEnvelopeMsMax = 5000;
constexpr double kLeadMsMax = 2000;

// "" when every setting lies within its limits, else what is wrong
// ("threshold -120 dB is outside -90..0").
std::string ServoFromSoundProblem(const ServoFromSoundSettings& s);

// Pages of 256 image bytes the lead moves the curve by at the given rate:
// the nearest whole page.
int LeadPages(double leadMs, int rate);

// One servo byte (127 + percent, so 2..252) per 256-byte page of image, for
// `pages` pages; pages past the image rest as silence does. The image holds
// unsigned 8-bit samples at rate; its marks (0 and 255) count as silence.
// The loudest page of the sound reaches the highest position, a page at the
// threshold the lowest, those between in proportion to their level in dB.
std::vector<std::uint8_t> ServoFromSound(std::span<const std::uint8_t> image, int rate, std::size_t pages,
                                         const ServoFromSoundSettings& s);

}  // namespace kx
