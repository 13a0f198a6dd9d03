#include "ServoLineSummary.h"

#include "ServoCurve.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kx {

namespace {

std::size_t EntriesShown(std::span<const std::uint8_t> curve, std::int64_t pages) {
    return std::size_t(std::clamp<std::int64_t>(pages, 0, std::int64_t(curve.size())));
}

// The first and last entries where a and b (of one length) differ; first
// past the end when they do not. Whole blocks are compared first, then the
// bytes of the block that differs.
std::pair<std::size_t, std::size_t> Differing(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    const std::size_t n = a.size();
    auto differ = [&](std::size_t from, std::size_t len) { return std::memcmp(a.data() + from, b.data() + from, len) != 0; };
    std::size_t first = 0;
    for (const std::size_t block : {std::size_t(4096), std::size_t(64)})
        while (first < n && !differ(first, std::min(block, n - first))) first += std::min(block, n - first);
    if (first >= n) return {n, n};
    while (a[first] == b[first]) ++first;
    std::size_t last = n;  // one past
    for (const std::size_t block : {std::size_t(4096), std::size_t(64)})
        while (last > first && !differ(last - std::min(block, last - first), std::min(block, last - first)))
            last -= std::min(block, last - first);
    --last;
    while (a[last] == b[last]) --last;
    return {first, last};
}

// Gathers the columns from the one of entry lo to the one of entry hi
// afresh (lo, hi within 1 .. entries - 1).
void Gather(ServoLineSummary& s, std::size_t lo, std::size_t hi) {
    // Per entry byte its point's y, or none (00 and FF as the line reads them).
    constexpr int kNone = -1;
    std::array<int, 256> yOf{};
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t v = s.SwitchFunction ? SwitchFunctionByte(std::uint8_t(b)) : std::uint8_t(b);
        yOf[std::size_t(b)] = v == 0 || v == 255 ? kNone : std::clamp(WaveY(v, s.Height), 0, 255);
    }
    auto column = [&](std::size_t j) { return ServoColumn(std::int64_t(j), s.Width, s.Pages); };
    const std::size_t n = s.Curve.size();
    // The first entry (from 1) on column x or past it.
    auto firstOn = [&](int x) {
        std::size_t j = std::clamp<std::size_t>(std::size_t(double(x) * double(s.Pages) / double(s.Width)), 1, n);
        while (j > 1 && column(j - 1) >= x) --j;
        while (j < n && column(j) < x) ++j;
        return j;
    };
    const int x0 = column(lo), x1 = column(hi);
    std::size_t j = firstOn(x0);
    for (int x = x0; x <= x1; ++x) {
        const std::size_t end = firstOn(x + 1);
        TWavePageMaker maker;
        // A slider's curve holds long runs of one byte: each run is one point.
        int was = kNone - 1;
        const std::uint8_t* c = s.Curve.data();
        // Entries j .. j + 7 all hold the byte of entry j - 1.
        auto eightAsBefore = [c](std::size_t j) {
            std::uint64_t here = 0, before = 0;
            std::memcpy(&here, c + j, 8);
            std::memcpy(&before, c + j - 1, 8);
            return here == before;
        };
        for (const std::size_t start = j; j < end; ++j) {
            // Past the column's first entry, a run of one byte adds no point.
            while (j > start && j + 8 <= end && eightAsBefore(j)) j += 8;
            if (j >= end) break;
            const int y = yOf[c[j]];
            if (y == was) continue;
            was = y;
            if (y != kNone) maker.Add(std::uint8_t(y));
        }
        WavePage& page = s.Columns[std::size_t(x)];
        page = WavePage{};
        maker.Put(page);
    }
}

}  // namespace

bool ServoLineSummary::Describes(std::span<const std::uint8_t> curve, std::int64_t pages, int width, int height,
                                 bool switchFunction) const {
    return Width == width && Height == height && Pages == pages && SwitchFunction == switchFunction &&
           Columns.size() == std::size_t(std::max(width, 0)) && Curve.size() == EntriesShown(curve, pages);
}

bool RefreshServoLine(ServoLineSummary& s, std::span<const std::uint8_t> curve, std::int64_t pages, int width,
                      int height, bool switchFunction) {
    const std::size_t n = EntriesShown(curve, pages);
    const std::span<const std::uint8_t> shown = curve.first(n);
    const bool same = s.Width == width && s.Height == height && s.Pages == pages &&
                      s.SwitchFunction == switchFunction && s.Curve.size() == n && !s.Columns.empty();
    if (!same) {
        s.Width = std::max(width, 0);
        s.Height = height;
        s.Pages = pages;
        s.SwitchFunction = switchFunction;
        s.Curve.assign(shown.begin(), shown.end());
        s.Columns.assign(std::size_t(s.Width), WavePage{});
        if (n > 1 && s.Width > 0) Gather(s, 1, n - 1);
        return true;
    }
    const auto [first, last] = Differing(s.Curve, shown);
    if (first >= n) return false;
    std::copy(shown.begin() + std::ptrdiff_t(first), shown.begin() + std::ptrdiff_t(last) + 1,
              s.Curve.begin() + std::ptrdiff_t(first));
    // Entry 0 is where the line starts, on no column of its own.
    if (last >= 1 && s.Width > 0) Gather(s, std::max<std::size_t>(first, 1), last);
    return true;
}

}  // namespace kx
