/*
 * Builds the slot labels from SlotAudioBytes and SlotRate, so time, size and the spoken
 * description agree on which bytes count.
 */
#include "SlotTexts.h"

#include "GaugeBudget.h"
#include "NumberText.h"

namespace kx {

std::int64_t SlotMilliseconds(const SampleHeader& h) {
    const double rate = SlotRate(h);
    return RoundHalfEven(double(SlotAudioBytes(h)) / rate * 1000.0);
}

std::string SizeText(std::int64_t bytes) {
    if (bytes < 10240) return std::to_string(bytes) + "B";
    // 51.2 is half of a tenth of a kilobyte, so cutting after one decimal rounds to the nearest
    // tenth: 10291 bytes give 10.0998 and "10,0kB", 10292 give 10.1008 and "10,1kB".
    std::string s = FormatGeneral((double(bytes) + 51.2) / 1024.0);
    auto comma = s.find(',');
    if (comma != std::string::npos && comma + 2 <= s.size()) s.resize(comma + 2);
    return s + "kB";
}

std::string SlotTimeLabel(const std::string& zeitCaption, const SampleHeader& h) {
    return zeitCaption + " " + std::to_string(SlotMilliseconds(h)) + "ms";
}

std::string SlotSizeLabel(const std::string& groeCaption, const SampleHeader& h) {
    return groeCaption + " " + SizeText(SlotAudioBytes(h));
}

std::string SlotPictureDescription(const SampleHeader& h, const std::string& modeName) {
    if (SlotAudioBytes(h) <= 0) return "Empty";
    return std::to_string(SlotMilliseconds(h)) + " ms, " + modeName + ", " + std::to_string(SlotRate(h)) + " Hz";
}

}  // namespace kx
