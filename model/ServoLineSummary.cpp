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
// past the end when they do not.
std::pair<std::size_t, std::size_t> Differing(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    constexpr std::size_t kBlock = 256;
    const std::size_t n = a.size();
    std::size_t first = 0;
    while (first < n) {
        const std::size_t len = std::min(kBlock, n - first);
        if (std::memcmp(a.data() + first, b.data() + first, len) != 0) break;
        first += len;
    }
    if (first >= n) return {n, n};
    while (a[first] == b[first]) ++first;
    std::size_t last = n;
    while (last > first) {
        const std::size_t len = std::min(kBlock, last - first);
        if (std::memcmp(a.data() + last - len, b.data() + last - len, len) != 0) break;
        last -= len;
    }
    --last;
    while (a[last] == b[last]) --last;
    return {first, last};
}

// Gathers the columns from the one of entry lo to the one of entry hi
// afresh (lo, hi within 1 .. entries - 1).
void Gather(ServoLineSummary& s, std::size_t lo, std::size_t hi) {
    std::array<std::uint8_t, 256> yOf{};
    for (int v = 0; v < 256; ++v) yOf[std::size_t(v)] = std::uint8_t(std::clamp(WaveY(std::uint8_t(v), s.Height), 0, 255));
    auto column = [&](std::size_t j) { return ServoColumn(std::int64_t(j), s.Width, s.Pages); };
    const int x0 = column(lo), x1 = column(hi);
    while (lo > 1 && column(lo - 1) == x0) --lo;
    for (int x = x0; x <= x1; ++x) s.Columns[std::size_t(x)] = WavePage{};
    TWavePageMaker maker;
    int x = x0;
    for (std::size_t j = lo; j < s.Curve.size() && column(j) <= x1; ++j) {
        if (column(j) != x) {
            maker.Put(s.Columns[std::size_t(x)]);
            maker = TWavePageMaker{};
            x = column(j);
        }
        const std::uint8_t v = s.SwitchFunction ? SwitchFunctionByte(s.Curve[j]) : s.Curve[j];
        if (v != 0 && v != 255) maker.Add(yOf[v]);
    }
    maker.Put(s.Columns[std::size_t(x)]);
}

}  // namespace

bool ServoLineSummary::Describes(std::span<const std::uint8_t> curve, std::int64_t pages, int width, int height,
                                 bool switchFunction) const {
    const std::size_t n = EntriesShown(curve, pages);
    return Width == width && Height == height && Pages == pages && SwitchFunction == switchFunction &&
           Columns.size() == std::size_t(std::max(width, 0)) && Curve.size() == n &&
           std::equal(Curve.begin(), Curve.end(), curve.begin());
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
