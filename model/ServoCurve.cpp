/*
 * Turns slider positions into point bytes, joins the points by straight lines into a curve of one
 * byte per page, and reads positions back from such a curve. Everything rests on one spacing, step
 * = whole pages / 18, with point j on entry j * step; a step of 0 means the points cannot be
 * placed. The builder remembers its last call and rewrites just the stretch that moved points
 * shape when it can. Full and partial builds run through the same segment code, so they agree byte
 * for byte.
 */
#include "ServoCurve.h"

#include "NumberText.h"

#include <algorithm>

namespace kx {

std::size_t ServoCurveEntriesFor(std::int64_t totalLen) {
    // A begun page counts as a page: 1048577 bytes need 4097 entries, one more than the minimum.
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
    // Entries past L are left untouched here, even in a full build with a longer dest.
    last = std::min({last, L, std::int64_t(dest.size()) - 1});
    std::int64_t i = first;
    // A segment takes each of its at most 256 levels over a run of entries:
    // a run is filled whole, found where the rounded line reaches the next
    // level, so the cost follows the levels, not the pages.
    while (i <= last && i < 18 * step) {
        const std::int64_t j = i / step, base = j * step, end = std::min(last, base + step - 1);
        const int a = points[std::size_t(j)], b = points[std::size_t(j + 1)];
        const std::int64_t d = b >= a ? b - a : a - b;
        const int sign = b >= a ? 1 : -1;
        for (std::int64_t r = i - base; base + r <= end;) {
            // With step 4 from 100 to 102, r = 0 and 1 give k = 0 (0.5 goes to even), r = 2 gives
            // 1 and r = 3 gives 2 (1.5 goes to even): 100, 100, 101, 102.
            const std::int64_t k = DivideRoundHalfEven(d * r, step);
            // The first r that rounds to k + 1 or more: past (2k + 1) step / 2d,
            // or on it when k + 1 is even (a half goes to the even level).
            std::int64_t next = step;
            if (k < d) {
                const std::int64_t n = (2 * k + 1) * step, den = 2 * d;
                next = n / den + ((n % den == 0 && (k + 1) % 2 == 0) ? 0 : 1);
            }
            next = std::max(next, r + 1);  // never stand still
            const std::int64_t runEnd = std::min(end, base + next - 1);
            std::fill(dest.begin() + (base + r), dest.begin() + (runEnd + 1), static_cast<std::uint8_t>(a + sign * int(k)));
            r = runEnd + 1 - base;
        }
        i = end + 1;
    }
    // The pages that 18 steps leave over: with L = 40 the step is 2, point 18 sits on entry 36,
    // and entries 36 to 40 hold its byte.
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
            // Ranges merge into one span, so moving points 2 and 10 also rewrites the entries
            // between them, with the values they already had.
            written = written.Empty() ? r : ServoEntryRange{std::min(written.First, r.First), std::max(written.Last, r.Last)};
        }
        if (!written.Empty()) BuildServoCurveEntries(dest, totalLen, points, written.First, written.Last);
        written.Last = std::min(written.Last, std::int64_t(dest.size()) - 1);
    }
    built_ = true;
    data_ = dest.data();
    size_ = dest.size();
    totalLen_ = totalLen;
    // Stored last, as the comparisons above need the previous points.
    points_ = points;
    return written;
}

std::optional<SliderPositions> SlidersFromCurve(std::span<const std::uint8_t> curve, std::int64_t totalLen) {
    const std::int64_t step = (totalLen / 256) / 18;
    if (step <= 0 || curve.empty()) return std::nullopt;
    SliderPositions pos{};
    // Point 0 has no predecessor, so its byte is used even when it is 0 or 255: 0 gives 127, held
    // at 125.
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

// The curve can be built from 18 whole pages, but point 18 then sits on entry 18, past the last
// whole page; hence 19 here.
bool ServoSlidersUsable(std::int64_t totalLen) { return totalLen / 256 >= ServoPointCount; }

// The centre byte 127 reads as off. Both results keep clear of 0 and 255, which SlidersFromCurve
// takes as no value.
std::uint8_t SwitchFunctionByte(std::uint8_t v) { return v > 127 ? 254 : 1; }

std::string ServoSliderText(int position) { return std::to_string(-position) + "%"; }

std::string SwitchPositionText(int position) { return std::to_string(position) + "%"; }

}  // namespace kx
