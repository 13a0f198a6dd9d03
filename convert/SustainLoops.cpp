#include "convert/SustainLoops.h"

#include "convert/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace kx {
namespace {

constexpr double kCompareMs = 120.0;
// Starts tried, spread over the sustain's first half; every end is tried
// for each.
constexpr std::size_t kStarts = 16;
constexpr std::size_t kPeaksPerStart = 8;
// What a dB of difference in spectral shape, and of level, costs against
// the correlation.
constexpr double kSpectrumWeight = 0.05;
constexpr double kLevelWeight = 0.05;
constexpr std::size_t kBands = 16;

std::size_t CompareWindow(int rate) { return std::size_t(std::lround(kCompareMs * rate / 1000.0)); }

double Rms(std::span<const float> s) {
    double p = 0.0;
    for (float x : s) p += double(x) * x;
    return s.empty() ? 0.0 : std::sqrt(p / double(s.size()));
}

bool RisingCrossing(std::span<const float> s, std::size_t i) { return i > 0 && s[i - 1] < 0.0f && s[i] >= 0.0f; }

std::size_t NearestCrossing(std::span<const float> s, std::size_t at, std::size_t reach) {
    for (std::size_t d = 0; d <= reach; ++d) {
        if (at + d < s.size() && RisingCrossing(s, at + d)) return at + d;
        if (d <= at && RisingCrossing(s, at - d)) return at - d;
    }
    return at;
}

// The spectrum of a Hann-windowed stretch.
std::vector<std::complex<double>> WindowSpectrum(std::span<const float> s) {
    std::vector<std::complex<double>> x(FftSize(s.size()));
    for (std::size_t i = 0; i < s.size(); ++i)
        x[i] = s[i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(s.size())));
    Fft(x);
    return x;
}

// The log-spaced band (100 Hz to the Nyquist frequency) of bin k of an
// n-point transform; kBands below 100 Hz.
std::size_t BandOfBin(std::size_t k, std::size_t n, int rate) {
    const double f = double(k) * rate / double(n);
    if (f < 100.0) return kBands;
    const double lo = std::log(100.0), hi = std::log(rate / 2.0);
    return std::min<std::size_t>(kBands - 1, std::size_t((std::log(f) - lo) / (hi - lo) * kBands));
}

// Band levels in dB of a Hann-windowed stretch.
std::vector<double> BandLevels(std::span<const float> s, int rate) {
    const std::vector<std::complex<double>> x = WindowSpectrum(s);
    std::vector<double> bands(kBands, 1e-20);
    for (std::size_t k = 1; k < x.size() / 2; ++k) {
        const std::size_t band = BandOfBin(k, x.size(), rate);
        if (band < kBands) bands[band] += std::norm(x[k]);
    }
    for (double& b : bands) b = 10 * std::log10(b);
    return bands;
}

// The correlation of two stretches band by band, each band's made
// independent of its level, and their mean over the bands that carry the
// sound (within 40 dB of the loudest), each counting alike: a partial
// that has faded is out of phase at the seam as audibly as a loud one,
// once a decay ramp has lifted it back, and a crossfade dips it there.
double BandCorrelation(std::span<const float> a, std::span<const float> b, int rate) {
    const std::vector<std::complex<double>> x = WindowSpectrum(a), y = WindowSpectrum(b);
    std::vector<double> xx(kBands, 0.0), yy(kBands, 0.0), xy(kBands, 0.0);
    for (std::size_t k = 1; k < x.size() / 2; ++k) {
        const std::size_t band = BandOfBin(k, x.size(), rate);
        if (band == kBands) continue;
        xx[band] += std::norm(x[k]);
        yy[band] += std::norm(y[k]);
        xy[band] += (x[k] * std::conj(y[k])).real();
    }
    double top = 0.0;
    for (std::size_t i = 0; i < kBands; ++i) top = std::max({top, xx[i], yy[i]});
    double sum = 0.0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < kBands; ++i)
        if (std::max(xx[i], yy[i]) > top * 1e-4 && xx[i] > 0 && yy[i] > 0) sum += xy[i] / std::sqrt(xx[i] * yy[i]), ++used;
    return used ? sum / double(used) : 0.0;
}

// How two spectra differ in shape: the mean distance of their band levels
// once their overall levels are made equal, over the bands that carry the
// sound (within 40 dB of the loudest).
double ShapeDistanceDb(const std::vector<double>& a, const std::vector<double>& b) {
    const double top = std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
    double mean = 0.0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::max(a[i], b[i]) > top - 40) mean += a[i] - b[i], ++used;
    if (used == 0) return 0.0;
    mean /= double(used);
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::max(a[i], b[i]) > top - 40) d += std::abs(a[i] - b[i] - mean);
    return d / double(used);
}

}  // namespace

SustainPart FindSustain(std::span<const float> samples, int rate) {
    const std::size_t frame = std::max<std::size_t>(1, std::size_t(rate / 100));
    std::vector<double> level;
    for (std::size_t at = 0; at + frame <= samples.size(); at += frame) level.push_back(Rms(samples.subspan(at, frame)));
    if (level.empty()) return {0, samples.size()};
    const double peak = *std::max_element(level.begin(), level.end());
    if (peak <= 0.0) return {0, samples.size()};
    std::size_t first = 0, last = level.size() - 1;
    while (first < level.size() && level[first] < peak * std::pow(10.0, -3.0 / 20)) ++first;
    while (last > first && level[last] < peak * 0.1) --last;
    return {first * frame, std::min(samples.size(), (last + 1) * frame)};
}

namespace {

// Where LoopLevelStepDb compares: the loop's first w samples against the w
// from `after`; w 0 when there is no loop.
struct StepWindows {
    std::size_t W = 0, After = 0;
};
StepWindows LevelStepWindows(std::size_t size, LoopBorders loop, int rate) {
    if (loop.End > size || loop.End <= loop.Start) return {};
    const std::size_t w = std::min(CompareWindow(rate), (loop.End - loop.Start) / 2);
    // Against what the sound itself does after the loop's end, where it is
    // there: a beat or a vibrato that moves the level within the loop is
    // no step.
    return {w, loop.End + w <= size ? loop.End : loop.End - w};
}

double StepDb(double first, double last) { return first > 0.0 && last > 0.0 ? 20 * std::log10(first / last) : 0.0; }

}  // namespace

double LoopLevelStepDb(std::span<const float> samples, LoopBorders loop, int rate) {
    const StepWindows at = LevelStepWindows(samples.size(), loop, rate);
    if (at.W == 0) return 0.0;
    return StepDb(Rms(samples.subspan(loop.Start, at.W)), Rms(samples.subspan(at.After, at.W)));
}

std::vector<double> LoopBandStepsDb(std::span<const float> samples, LoopBorders loop, int rate,
                                    const BandFilters& bands, double limitDb) {
    std::vector<double> steps(bands.Count(), 0.0);
    const StepWindows at = LevelStepWindows(samples.size(), loop, rate);
    if (at.W == 0) return steps;
    const double first = Rms(samples.subspan(loop.Start, at.W)), last = Rms(samples.subspan(at.After, at.W));
    const double whole = std::clamp(StepDb(first, last), -limitDb, limitDb);
    for (std::size_t b = 0; b < bands.Count(); ++b) {
        const double bf = Rms(bands.Band(samples, b, loop.Start, at.W));
        const double bl = Rms(bands.Band(samples, b, at.After, at.W));
        // A band that hardly sounds has no level of its own to keep.
        const bool quiet = bf < 1e-3 * first && bl < 1e-3 * last;
        steps[b] = quiet ? whole : std::clamp(StepDb(bf, bl), -limitDb, limitDb);
    }
    return steps;
}

std::vector<double> ApplyBandDecayRamp(std::span<float> samples, LoopBorders loop, int rate, double limitDb) {
    if (loop.End > samples.size() || loop.End <= loop.Start) return {};
    const BandFilters bands(rate, ThirdOctaveCrossovers(rate));
    const std::vector<double> steps = LoopBandStepsDb(samples, loop, rate, bands, limitDb);
    const double length = double(loop.End - loop.Start);
    bands.Apply(samples, loop.Start, samples.size(), [&](std::size_t b, std::size_t from, std::span<double> g) {
        // The gains of ApplyDecayRamp, with this band's step, one factor a
        // sample up to the loop's last.
        const double perSample = std::log(10.0) * steps[b] / length / 20;
        const double factor = std::exp(perSample);
        double gain = std::exp(perSample * double(std::min(from, loop.End - 1) - loop.Start));
        for (std::size_t i = 0; i < g.size(); ++i) {
            g[i] = gain;
            if (from + i + 1 < loop.End) gain *= factor;
        }
    });
    return steps;
}

void ApplyDecayRamp(std::span<float> samples, LoopBorders loop, double stepDb) {
    if (loop.End > samples.size() || loop.End <= loop.Start || stepDb == 0.0) return;
    const double length = double(loop.End - loop.Start);
    for (std::size_t i = loop.Start; i < loop.End; ++i)
        samples[i] = float(samples[i] * std::pow(10.0, stepDb * double(i - loop.Start) / length / 20));
    const double last = std::pow(10.0, stepDb * (length - 1) / length / 20);
    for (std::size_t i = loop.End; i < samples.size(); ++i) samples[i] = float(samples[i] * last);
}

std::vector<LoopCandidate> FindSustainLoops(std::span<const float> samples, int rate, std::size_t count) {
    std::vector<LoopCandidate> found;
    const std::size_t n = samples.size();
    std::size_t w = CompareWindow(rate);
    SustainPart sustain = FindSustain(samples, rate);
    // A sound that hardly holds is looped over what it has.
    if (sustain.End - sustain.Begin < 3 * w) sustain = {n / 10, n - n / 10};
    if (count == 0 || sustain.End <= sustain.Begin || sustain.End - sustain.Begin < 3 * w) return found;
    // A short loop matches easily and is heard as a pattern: it spans a
    // quarter of the sustain at least.
    const std::size_t minLoop = std::max(w, (sustain.End - sustain.Begin) / 4);
    // What plays after the seam must be there to compare: the loop's end
    // leaves a window of sound after it, its start one before it.
    const std::size_t lastEnd = std::min(sustain.End, n - w - 1);
    const std::size_t firstStart = std::max(sustain.Begin, w);
    if (lastEnd < firstStart + minLoop + 1) return found;

    // The correlations over every end are found on the sound at a quarter
    // of its rate (its transform once, each start's window by one product)
    // and each good one is then sharpened at the full rate.
    constexpr std::size_t kDecimate = 4;
    const std::size_t nd = n / kDecimate, wd = w / kDecimate;
    std::vector<double> low(nd);
    for (std::size_t i = 0; i < nd; ++i) {
        double sum = 0;
        for (std::size_t k = 0; k < kDecimate; ++k) sum += samples[i * kDecimate + k];
        low[i] = sum / kDecimate;
    }
    const std::size_t size = FftSize(nd + wd);
    std::vector<std::complex<double>> whole(size);
    for (std::size_t i = 0; i < nd; ++i) whole[i] = low[i];
    Fft(whole);
    std::vector<double> lowEnergy(nd + 1, 0.0);  // prefix sums of squares
    for (std::size_t i = 0; i < nd; ++i) lowEnergy[i + 1] = lowEnergy[i] + low[i] * low[i];
    const auto fullCorrelation = [&](std::size_t a, std::size_t e) {
        double ab = 0, aa = 0, ee = 0;
        for (std::size_t k = 0; k < w; ++k) {
            ab += double(samples[a + k]) * samples[e + k];
            aa += double(samples[a + k]) * samples[a + k];
            ee += double(samples[e + k]) * samples[e + k];
        }
        return aa > 0 && ee > 0 ? ab / std::sqrt(aa * ee) : 0.0;
    };

    struct Coarse {
        std::size_t start, end;
        double correlation;
    };
    std::vector<Coarse> coarse;
    const std::size_t span = (lastEnd - minLoop - firstStart) / 2;
    std::vector<std::complex<double>> x(size);
    for (std::size_t k = 0; k < kStarts; ++k) {
        const std::size_t a =
            NearestCrossing(samples, firstStart + span * k / kStarts, std::size_t(rate / 50));
        if (a < firstStart || a + minLoop >= lastEnd) continue;
        const std::size_t ad = a / kDecimate;
        std::fill(x.begin(), x.end(), 0.0);
        for (std::size_t i = 0; i < wd; ++i) x[i] = low[ad + i];
        Fft(x);
        for (std::size_t i = 0; i < size; ++i) x[i] = whole[i] * std::conj(x[i]);
        Fft(x, true);
        const double ea = lowEnergy[ad + wd] - lowEnergy[ad];
        std::vector<Coarse> mine;
        double prev2 = -2, prev1 = -2;
        const std::size_t lastEndD = lastEnd / kDecimate;
        for (std::size_t ed = (a + minLoop) / kDecimate + 1; ed <= lastEndD + 1; ++ed) {
            double c = -2;
            if (ed <= lastEndD && ed + wd <= nd) {
                const double ee = lowEnergy[ed + wd] - lowEnergy[ed];
                c = ea > 0 && ee > 0 ? x[ed].real() / double(size) / std::sqrt(ea * ee) : 0.0;
            }
            // A local best of the correlation along the end.
            if (prev1 > prev2 && prev1 >= c) mine.push_back({a, (ed - 1) * kDecimate + a % kDecimate, prev1});
            prev2 = prev1;
            prev1 = c;
        }
        std::partial_sort(mine.begin(), mine.begin() + std::ptrdiff_t(std::min(kPeaksPerStart, mine.size())), mine.end(),
                          [](const Coarse& p, const Coarse& q) { return p.correlation > q.correlation; });
        mine.resize(std::min(kPeaksPerStart, mine.size()));
        for (Coarse& c : mine) {
            // Sharpened at the full rate, a few samples either way.
            Coarse best{a, c.end, -2.0};
            for (std::size_t e = c.end > 2 * kDecimate ? c.end - 2 * kDecimate : 0; e <= c.end + 2 * kDecimate; ++e) {
                if (e < a + minLoop || e > lastEnd) continue;
                const double r = fullCorrelation(a, e);
                if (r > best.correlation) best = {a, e, r};
            }
            if (best.correlation > -2.0) coarse.push_back(best);
        }
    }

    for (const Coarse& c : coarse) {
        LoopCandidate cand;
        cand.Borders = {c.start, c.end};
        cand.Correlation = c.correlation;
        cand.SpectrumDb = ShapeDistanceDb(BandLevels(samples.subspan(c.start, w), rate),
                                          BandLevels(samples.subspan(c.end, w), rate));
        cand.LevelStepDb = LoopLevelStepDb(samples, cand.Borders, rate);
        // A loop is as good as the worse of its two views: the waveform, where
        // the loud partials count most, and the bands, each counting alike.
        const double match =
            std::min(c.correlation, BandCorrelation(samples.subspan(c.start, w), samples.subspan(c.end, w), rate));
        // The level against the sound's own continuation, and against what
        // the loop itself plays before its seam: a loop should end as loud
        // as it starts.
        const double played = StepDb(Rms(samples.subspan(c.start, w)), Rms(samples.subspan(c.end - w, w)));
        cand.Score = match - kSpectrumWeight * cand.SpectrumDb -
                     kLevelWeight * (std::abs(cand.LevelStepDb) + std::abs(played));
        found.push_back(cand);
    }
    std::sort(found.begin(), found.end(), [](const LoopCandidate& p, const LoopCandidate& q) { return p.Score > q.Score; });
    // Distinct loops only, refined where the seam bends least.
    const std::size_t apart = std::size_t(rate / 100);
    std::vector<LoopCandidate> ranked;
    for (const LoopCandidate& c : found) {
        if (ranked.size() == count) break;
        const bool near = std::any_of(ranked.begin(), ranked.end(), [&](const LoopCandidate& r) {
            const auto d = [](std::size_t x, std::size_t y) { return x > y ? x - y : y - x; };
            return d(r.Borders.Start, c.Borders.Start) < apart && d(r.Borders.End, c.Borders.End) < apart;
        });
        if (near) continue;
        LoopCandidate refined = c;
        refined.Borders = FindLoopPoints(samples, c.Borders, std::size_t(rate / 200)).Borders;
        refined.LevelStepDb = LoopLevelStepDb(samples, refined.Borders, rate);
        ranked.push_back(refined);
    }
    return ranked;
}

}  // namespace kx
