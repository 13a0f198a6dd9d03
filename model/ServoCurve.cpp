/*
 * Sizes, builds and reads back the servo curve. Slider positions become point bytes,
 * BuildServoCurve joins them by lines, and SlidersFromCurve samples the curve at the same spacing,
 * so both must derive step alike.
 */
#include "ServoCurve.h"

#include "NumberText.h"

#include <algorithm>

namespace kx {

std::size_t ServoCurveEntriesFor(std::int64_t totalLen) {
    // Rounds up to whole pages: 256 bytes are one page, 257 are two.
    const std::int64_t pages = (std::max<std::int64_t>(totalLen, 0) + 255) / 256;
    return std::size_t(std::max<std::int64_t>(pages, kServoCurveLength));
}

void ExtendServoCurve(std::vector<std::uint8_t>& curve, std::size_t entries) {
    if (curve.size() >= entries) return;
    const std::uint8_t last = curve.empty() ? kServoCentre : curve.back();
    curve.resize(entries, last);
}

std::span<const std::uint8_t> ServoCurveToKeep(std::span<const std::uint8_t> curve, std::int64_t totalLen) {
    return curve.first(std::min(curve.size(), ServoCurveEntriesFor(totalLen)));
}

ServoPoints ServoPointsFromSliders(const SliderPositions& positions) {
    ServoPoints p{};
    for (int i = 0; i < ServoPointCount; ++i) p[i] = static_cast<std::uint8_t>((127 - positions[i]) & 0xFF);
    return p;
}

void BuildServoCurve(std::span<std::uint8_t> dest, std::int64_t totalLen, const ServoPoints& points) {
    const std::int64_t L = totalLen / 256;
    const std::int64_t step = L / 18;
    if (step <= 0) {
        std::fill(dest.begin(), dest.end(), kServoCentre);
        return;
    }
    const std::int64_t last = std::min<std::int64_t>(L, std::int64_t(dest.size()) - 1);
    for (std::int64_t i = 0; i <= last; ++i) {
        // Past the last point there is no points[j + 1] to read. With 20 pages step is 1, and
        // entries 18 to 20 all take point 18.
        if (i >= 18 * step) {
            dest[i] = points[18];
            continue;
        }
        const std::int64_t j = i / step, r = i % step;
        const int a = points[j], b = points[j + 1];
        // Dividing the distance, not the signed difference, makes rising and falling lines round
        // alike. With step 4, entry 5 has j = 1 and r = 1; points 127 and 137 give 10 / 4 = 2.5,
        // halved to even as 2, so 129.
        const int v = b >= a ? a + int(DivideRoundHalfEven((b - a) * r, step))
                             : a - int(DivideRoundHalfEven((a - b) * r, step));
        dest[i] = static_cast<std::uint8_t>(v);
    }
}

std::optional<SliderPositions> SlidersFromCurve(std::span<const std::uint8_t> curve, std::int64_t totalLen) {
    const std::int64_t step = (totalLen / 256) / 18;
    if (step <= 0 || curve.empty()) return std::nullopt;
    SliderPositions pos{};
    int used = curve[0];
    // The first entry has no earlier byte to fall back on and is taken as it is: a 0 gives 127,
    // held at 125.
    pos[0] = std::clamp(127 - used, kServoMin, kServoMax);
    for (int i = 1; i < ServoPointCount; ++i) {
        const std::int64_t at = i * step;
        if (at < std::int64_t(curve.size())) {
            const int w = curve[at];
            if (w != 0 && w != 255) used = w;
        }
        pos[i] = std::clamp(127 - used, kServoMin, kServoMax);
    }
    return pos;
}

bool ServoSlidersUsable(std::int64_t totalLen) { return totalLen / 256 >= ServoPointCount; }

// The results 1 and 254 avoid 0 and 255, which SlidersFromCurve and the waveform skip as no value.
std::uint8_t SwitchFunctionByte(std::uint8_t v) { return v > 127 ? 254 : 1; }

std::string ServoSliderText(int position) { return std::to_string(-position) + "%"; }

std::string SwitchPositionText(int position) { return std::to_string(position) + "%"; }

}  // namespace kx
