#include "convert/LoopSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kx {
namespace {

constexpr std::size_t kMinWindow = 32;
constexpr std::size_t kMaxWindow = 2048;
constexpr std::size_t kDefaultWindow = 256;
// Bounds the pairs tried in a sound that crosses zero at every few samples.
constexpr std::size_t kMaxCandidates = 160;
// What a seam's offset of one usual step costs against the correlation:
// enough to choose between pairs the correlation finds alike, too little
// to take a pair whose waveforms differ.
constexpr double kSeamWeight = 0.1;
// Scores this close count as equal; the nearer pair wins then.
constexpr double kTie = 1e-6;
// Pairs the correlation ranks this close to the best are alike to the ear;
// of them the smoothest seam wins.
constexpr double kAlike = 0.02;
constexpr std::size_t kMaxAlike = 16;
// A seam whose bend is no larger than this many of the sound's usual bends
// is left at its crossings.
constexpr double kSmooth = 1.0;

bool RisingCrossing(std::span<const float> s, std::size_t i) { return i > 0 && s[i - 1] < 0.0f && s[i] >= 0.0f; }

struct Range {
    std::size_t lo, hi;  // inclusive
};

Range Around(std::size_t at, std::size_t range, std::size_t lo, std::size_t hi) {
    const std::size_t from = at > lo + range ? at - range : lo;
    const std::size_t to = at + range < hi ? at + range : hi;
    return {std::min(from, hi), std::max(std::min(to, hi), std::min(from, hi))};
}

std::size_t Distance(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

// Rising crossings in r, the nearest to `at` first; every sample when none.
std::vector<std::size_t> Candidates(std::span<const float> s, Range r, std::size_t at) {
    std::vector<std::size_t> c;
    for (std::size_t i = r.lo; i <= r.hi; ++i)
        if (RisingCrossing(s, i)) c.push_back(i);
    if (c.empty()) {
        const std::size_t count = r.hi - r.lo + 1;
        const std::size_t stride = std::max<std::size_t>(1, count / kMaxCandidates);
        for (std::size_t i = r.lo; i <= r.hi; i += stride) c.push_back(i);
    }
    std::stable_sort(c.begin(), c.end(),
                     [at](std::size_t a, std::size_t b) { return Distance(a, at) < Distance(b, at); });
    if (c.size() > kMaxCandidates) c.resize(kMaxCandidates);
    return c;
}

// The samples nearest the seam weigh most: a slowly drifting pitch can
// match well right at the seam and less a few periods back, and it is the
// seam that is heard.
double Weight(std::size_t k, std::size_t w) { return double(k + 1) / double(w); }

double Energy(std::span<const float> s, std::size_t end, std::size_t w) {
    double e = 0.0;
    const float* x = s.data() + (end - w);
    for (std::size_t k = 0; k < w; ++k) e += Weight(k, w) * double(x[k]) * x[k];
    return e;
}

double Score(std::span<const float> s, std::size_t start, std::size_t end, std::size_t w, double ea, double eb) {
    double ab = 0.0;
    const float* a = s.data() + (end - w);
    const float* b = s.data() + (start - w);
    for (std::size_t k = 0; k < w; ++k) ab += Weight(k, w) * double(a[k]) * b[k];
    const double sum = ea + eb;
    return sum > 0.0 ? 2.0 * ab / sum : 1.0;
}

// How far the sample played after the loop's last leaves the straight line
// through the loop's last two: the seam's bend, heard as a click when it
// is larger than the sound's own.
double Bend(std::span<const float> s, std::size_t start, std::size_t end) {
    // A border at the sound's very end has no sample after it to bend.
    if (start >= s.size() || end < 2 || end > s.size()) return 0.0;
    return std::abs(double(s[start]) - (2.0 * s[end - 1] - s[end - 2]));
}

// What a listener hears of a seam: its bend, and the sound's own bends at
// both borders (leaving the loop into the end phase bends as the sound does
// at the end; a crossfade bends as both do). A seam that is smooth only by
// chance, between two sharp bends, is none.
double SeamCost(std::span<const float> s, std::size_t start, std::size_t end) {
    return std::max({Bend(s, start, end), Bend(s, start, start), Bend(s, end, end)});
}

// The median bend of the sound near `at`: what a seam no one hears has.
double UsualBend(std::span<const float> s, Range near) {
    std::vector<double> bends;
    for (std::size_t i = std::max<std::size_t>(near.lo, 2); i <= near.hi; ++i) bends.push_back(Bend(s, i, i));
    if (bends.empty()) return 1e-9;
    std::nth_element(bends.begin(), bends.begin() + bends.size() / 2, bends.end());
    return std::max(bends[bends.size() / 2], 1e-9);
}

struct Pair {
    double score, quality;
    std::size_t start, end, window, move;
};

}  // namespace

double SeamQuality(std::span<const float> samples, LoopBorders loop, std::size_t window) {
    if (loop.End > samples.size() || loop.Start >= loop.End) return 0.0;
    const std::size_t w = std::min({window, loop.Start, loop.End - loop.Start});
    if (w == 0) return 0.0;
    return Score(samples, loop.Start, loop.End, w, Energy(samples, loop.End, w), Energy(samples, loop.Start, w));
}

std::size_t SeamWindow(std::span<const float> samples, std::size_t at, std::size_t range) {
    if (samples.size() < 2) return kMinWindow;
    const Range r = Around(at, std::max<std::size_t>(range, kMaxWindow), 1, samples.size() - 1);
    std::vector<std::size_t> gaps;
    std::size_t last = 0;
    for (std::size_t i = r.lo; i <= r.hi; ++i) {
        if (!RisingCrossing(samples, i)) continue;
        if (last != 0) gaps.push_back(i - last);
        last = i;
    }
    if (gaps.size() < 2) return kDefaultWindow;
    // The longest common spacing stands for the period: a tone rich in
    // harmonics crosses zero several times a period.
    std::sort(gaps.begin(), gaps.end());
    const std::size_t period = gaps[gaps.size() * 9 / 10];
    return std::clamp<std::size_t>(4 * period, kMinWindow, kMaxWindow);
}

FoundLoop FindLoopPoints(std::span<const float> samples, LoopBorders wanted, std::size_t range) {
    const std::size_t n = samples.size();
    FoundLoop found;
    if (n < 4) {
        found.Borders = {std::min<std::size_t>(wanted.Start, n), std::min<std::size_t>(wanted.End, n)};
        found.Quality = SeamQuality(samples, found.Borders, kDefaultWindow);
        return found;
    }
    // One sample at least before the loop, in it and after it.
    const std::size_t wantedStart = std::clamp<std::size_t>(wanted.Start, 1, n - 2);
    const std::size_t wantedEnd = std::clamp<std::size_t>(wanted.End, wantedStart + 1, n - 1);
    const std::size_t w0 = SeamWindow(samples, wantedStart, range);

    const auto starts = Candidates(samples, Around(wantedStart, range, 1, n - 2), wantedStart);
    const auto ends = Candidates(samples, Around(wantedEnd, range, 2, n - 1), wantedEnd);
    std::vector<double> endEnergy(ends.size(), -1.0);

    // The correlation hardly sees a borders' offset of a fraction of a
    // sample, yet on a steep crossing that offset is the click: the samples
    // at the seam itself are held against the sound's usual step.
    double step = 0.0;
    const Range near = Around(wantedStart, w0, 1, n - 1);
    for (std::size_t i = near.lo; i <= near.hi; ++i) step += std::abs(double(samples[i]) - samples[i - 1]);
    step = std::max(step / double(near.hi - near.lo + 1), 1e-9);

    std::vector<Pair> pairs;
    pairs.reserve(starts.size() * ends.size());
    for (std::size_t a : starts) {
        const double startEnergy = a >= w0 ? Energy(samples, a, w0) : -1.0;
        for (std::size_t j = 0; j < ends.size(); ++j) {
            const std::size_t b = ends[j];
            if (b <= a) continue;
            const std::size_t w = std::min({w0, a, b - a});
            double ea, eb;
            if (w == w0) {
                if (endEnergy[j] < 0.0) endEnergy[j] = Energy(samples, b, w);
                ea = endEnergy[j];
                eb = startEnergy;
            } else {
                ea = Energy(samples, b, w);
                eb = Energy(samples, a, w);
            }
            const double q = Score(samples, a, b, w, ea, eb);
            const double off = (std::abs(double(samples[b]) - samples[a]) +
                                std::abs(double(samples[b - 1]) - samples[a - 1])) / (2.0 * step);
            pairs.push_back({q - kSeamWeight * off, q, a, b, w, Distance(a, wantedStart) + Distance(b, wantedEnd)});
        }
    }
    const bool any = !pairs.empty();
    if (any) {
        // Best first; of equal scores the nearest to what was wanted.
        const auto better = [](const Pair& x, const Pair& y) {
            if (std::abs(x.score - y.score) > kTie) return x.score > y.score;
            if (x.move != y.move) return x.move < y.move;
            return x.start != y.start ? x.start < y.start : x.end < y.end;
        };
        const std::size_t alike = std::min(pairs.size(), kMaxAlike);
        std::partial_sort(pairs.begin(), pairs.begin() + std::ptrdiff_t(alike), pairs.end(), better);
        Pair best = pairs.front();
        // The correlation sees whole periods, not the fraction of a sample
        // by which a drifting pitch misses at the seam, nor whether the
        // crossing lies where the waveform bends hard. Near each of the
        // best pairs, both borders shifted together (the same waveforms)
        // and the end by a sample more or less, the smoothest seam wins,
        // unless the crossings already join as smoothly as the sound runs.
        const double usual = UsualBend(samples, near);
        const auto seamCost = [&](std::size_t a, std::size_t b) { return SeamCost(samples, a, b) / usual; };
        double bestBend = seamCost(best.start, best.end);
        if (bestBend > kSmooth) {
            const std::size_t reach = std::clamp<std::size_t>(w0 / 16, 2, 24);
            const Range startRange = Around(wantedStart, range, 2, n - 2);
            const Range endRange = Around(wantedEnd, range, 2, n - 1);
            for (std::size_t p = 0; p < alike && pairs[p].score >= pairs.front().score - kAlike; ++p) {
                const Pair& c = pairs[p];
                for (std::size_t a = c.start > reach ? c.start - reach : 0; a <= c.start + reach; ++a) {
                    if (a < startRange.lo || a > startRange.hi) continue;
                    for (int d = -1; d <= 1; ++d) {
                        const std::size_t b = c.end + a - c.start + std::size_t(std::ptrdiff_t(d));
                        if (b < endRange.lo || b > endRange.hi || b < a + 2) continue;
                        const double bend = seamCost(a, b);
                        const std::size_t move = Distance(a, wantedStart) + Distance(b, wantedEnd);
                        if (bend < bestBend - kTie || (bend <= bestBend + kTie && move < best.move)) {
                            bestBend = bend;
                            best = {c.score, c.quality, a, b, std::min({w0, a, b - a}), move};
                        }
                    }
                }
            }
            if (best.start != pairs.front().start || best.end != pairs.front().end)
                best.quality = SeamQuality(samples, {best.start, best.end}, w0);
        }
        found.Borders = {best.start, best.end};
        found.Quality = best.quality;
        found.Window = best.window;
    }
    if (!any) {
        found.Borders = {wantedStart, wantedEnd};
        found.Window = std::min({w0, wantedStart, wantedEnd - wantedStart});
        found.Quality = SeamQuality(samples, found.Borders, w0);
    }
    return found;
}

}  // namespace kx
