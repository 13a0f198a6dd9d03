#include "ServoCurve.h"

#include <algorithm>

namespace kx {

std::size_t ServoCurveEntriesFor(std::int64_t totalLen) {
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
    if ((totalLen / 256) / 18 <= 0) {
        std::fill(dest.begin(), dest.end(), kServoCentre);
        return;
    }
    BuildServoCurveEntries(dest, totalLen, points, 0, std::int64_t(dest.size()) - 1);
}

void BuildServoCurveEntries(std::span<std::uint8_t> dest, std::int64_t totalLen, const ServoPoints& points,
                            std::int64_t first, std::int64_t last) {
    const std::int64_t L = totalLen / 256;
    const std::int64_t step = L / 18;
    if (step <= 0) return;
    first = std::max<std::int64_t>(first, 0);
    last = std::min({last, L, std::int64_t(dest.size()) - 1});
    std::int64_t i = first;
    // Segment by segment, the quotient and remainder of d * r / step carried
    // from entry to entry instead of divided anew: rounding as
    // DivideRoundHalfEven does.
    while (i <= last && i < 18 * step) {
        const std::int64_t j = i / step, end = std::min(last, (j + 1) * step - 1);
        const int a = points[std::size_t(j)], b = points[std::size_t(j + 1)];
        const std::int64_t d = b >= a ? b - a : a - b;
        const int sign = b >= a ? 1 : -1;
        const std::int64_t dq = d / step, dr = d % step;
        std::int64_t r = i - j * step;
        std::int64_t q = (d * r) / step, rem = (d * r) % step;
        for (; i <= end; ++i) {
            const std::int64_t twice = 2 * rem;
            const std::int64_t rounded = q + ((twice > step || (twice == step && (q & 1))) ? 1 : 0);
            dest[std::size_t(i)] = static_cast<std::uint8_t>(a + sign * int(rounded));
            q += dq;
            rem += dr;
            if (rem >= step) {
                rem -= step;
                ++q;
            }
        }
    }
    for (; i <= last; ++i) dest[std::size_t(i)] = points[18];
}

ServoEntryRange ServoEntriesOfPoint(std::int64_t totalLen, int j) {
    const std::int64_t L = totalLen / 256, step = L / 18;
    if (step <= 0 || j < 0 || j >= ServoPointCount) return {};
    return {std::max<std::int64_t>(0, (j - 1) * step), j == ServoPointCount - 1 ? L : (j + 1) * step - 1};
}

ServoEntryRange TServoCurveBuilder::Build(std::span<std::uint8_t> dest, std::int64_t totalLen,
                                          const ServoPoints& points) {
    // A curve another writer replaced seldom keeps the bytes of the points
    // it was built with: such a curve is built whole.
    bool same = built_ && data_ == dest.data() && size_ == dest.size() && totalLen_ == totalLen;
    const std::int64_t step = (totalLen / 256) / 18;
    for (int j = 0; same && step > 0 && j < ServoPointCount; ++j) {
        const std::int64_t at = j * step;
        same = at >= std::int64_t(dest.size()) || dest[std::size_t(at)] == points_[std::size_t(j)];
    }
    ServoEntryRange written{0, std::int64_t(dest.size()) - 1};
    if (!same) {
        BuildServoCurve(dest, totalLen, points);
    } else {
        written = {};
        for (int j = 0; j < ServoPointCount; ++j) {
            if (points[std::size_t(j)] == points_[std::size_t(j)]) continue;
            const ServoEntryRange r = ServoEntriesOfPoint(totalLen, j);
            written = written.Empty() ? r : ServoEntryRange{std::min(written.First, r.First), std::max(written.Last, r.Last)};
        }
        if (!written.Empty()) BuildServoCurveEntries(dest, totalLen, points, written.First, written.Last);
        written.Last = std::min(written.Last, std::int64_t(dest.size()) - 1);
    }
    built_ = true;
    data_ = dest.data();
    size_ = dest.size();
    totalLen_ = totalLen;
    points_ = points;
    return written;
}

std::optional<SliderPositions> SlidersFromCurve(std::span<const std::uint8_t> curve, std::int64_t totalLen) {
    const std::int64_t step = (totalLen / 256) / 18;
    if (step <= 0 || curve.empty()) return std::nullopt;
    SliderPositions pos{};
    int used = curve[0];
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

std::uint8_t SwitchFunctionByte(std::uint8_t v) { return v > 127 ? 254 : 1; }

std::string ServoSliderText(int position) { return std::to_string(-position) + "%"; }

std::string SwitchPositionText(int position) { return std::to_string(position) + "%"; }

}  // namespace kx
