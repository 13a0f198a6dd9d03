// How seamless --auto makes the seams of generated sounds, how the level
// holds across a crossfade, how the whole-sustain search does against the
// search near the borders (and the decay ramp band by band against one
// gain for the whole sound), how long each takes in 1 MiB, and what dither
// does to a quiet tone.
//
// Seams: at the loop's end going back to its start, and at the loop's end
// going into the end phase. For the tones the jump against the straight
// continuation of the two samples before the seam, |after - (2 last -
// before last)|, in units of the median of that quantity over the loop (a
// seam like any other place scores about 1; goal at most 2). For the noise
// with crossfade the seam's step against the loop's 99th-percentile step
// (goal at most 1). Measured on the prepared sound before quantising, so
// that the dither's own noise does not hide a seam.
#include "convert/Dither.h"
#include "convert/Fft.h"
#include "convert/LoopSearch.h"
#include "convert/LoopSeam.h"
#include "convert/LoopSplit.h"
#include "convert/HarmonicLevels.h"
#include "convert/SustainLoops.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 15625;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr std::size_t kMiB = 1 << 20;

struct Lcg {
    std::uint32_t seed;
    double Next() {  // -1..1
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
};

// An idling engine: a 45 Hz firing tone rich in harmonics whose speed
// wanders slowly (a slow swing and a random drift of a few percent).
std::vector<float> Engine(std::size_t n) {
    std::vector<float> s(n);
    Lcg rnd{17};
    double phase = 0.0, drift = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        drift = 0.9995 * drift + 0.0005 * rnd.Next();
        const double f = 45.0 * (1.0 + 0.02 * std::sin(kTwoPi * 0.3 * i / kRate) + 0.3 * drift);
        phase += kTwoPi * f / kRate;
        double v = 0.0;
        for (int k = 1; k <= 12; ++k) v += std::sin(k * phase + 0.4 * k) / k;
        s[i] = float(0.35 * v);
    }
    return s;
}

// White noise through two one-pole low-passes (about 1.5 kHz).
std::vector<float> FilteredNoise(std::size_t n, std::uint32_t seed) {
    std::vector<float> s(n);
    Lcg rnd{seed};
    const double a = std::exp(-kTwoPi * 1500.0 / kRate);
    double y1 = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        y1 = (1 - a) * rnd.Next() + a * y1;
        y2 = (1 - a) * y1 + a * y2;
        s[i] = float(1.6 * y2);
    }
    return s;
}
std::vector<float> FilteredNoise(std::size_t n) { return FilteredNoise(n, 5); }

// A horn-like 440 Hz tone with four harmonics and a 5.5 Hz vibrato of 1.5 %.
std::vector<float> Vibrato(std::size_t n) {
    std::vector<float> s(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        phase += kTwoPi * 440.0 * (1.0 + 0.015 * std::sin(kTwoPi * 5.5 * i / kRate)) / kRate;
        s[i] = float(0.4 * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase) +
                            0.12 * std::sin(4 * phase)));
    }
    return s;
}

struct Sound {
    const char* name;
    bool tone;
    std::vector<float> (*make)(std::size_t);
};
const Sound kSounds[] = {{"engine", true, Engine}, {"noise", false, FilteredNoise}, {"vibrato", true, Vibrato}};

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double Percentile99(std::vector<double> v) {
    if (v.empty()) return 0.0;
    const std::size_t k = v.size() * 99 / 100;
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[k];
}

double Jump(double beforeLast, double last, double after) { return std::abs(after - (2 * last - beforeLast)); }

void ReportSeams() {
    std::printf("Seams of --auto (3 s sounds, 15625 Hz, search +-100 ms):\n");
    std::printf("%-8s %-9s %-14s %-8s %-11s %-10s %-8s %s\n", "sound", "crossfade", "loop", "quality", "loop->start",
                "loop->end", "natural", "goal");
    for (const Sound& sound : kSounds) {
        const std::vector<float> s = sound.make(3 * kRate);
        for (double crossfadeMs : {0.0, 30.0}) {
            kx::SplitSettings settings;
            settings.Find = true;
            settings.SearchRange = std::size_t(kx::kLoopSearchMs * kRate / 1000);
            settings.Crossfade = std::size_t(crossfadeMs * kRate / 1000);
            const kx::SplitResult r = kx::SplitIntoPhases(s, settings);
            if (!r.Ok()) {
                std::printf("%s: %s\n", sound.name, r.Error.c_str());
                continue;
            }
            const auto& y = r.Prepared;
            const std::size_t a = r.Borders.Start, b = r.Borders.End;
            double round, out, natural;
            const char* goal;
            if (sound.tone) {
                std::vector<double> inside;
                for (std::size_t i = a + 1; i + 1 < b; ++i) inside.push_back(Jump(y[i - 1], y[i], y[i + 1]));
                const double unit = Median(inside);
                round = Jump(y[b - 2], y[b - 1], y[a]) / unit;
                out = Jump(y[b - 2], y[b - 1], y[b]) / unit;
                // The same quantity where the sound itself runs into the
                // loop's start: what a seam no one could hear scores here.
                natural = Jump(s[a - 2], s[a - 1], s[a]) / unit;
                goal = "<= 2 (median jumps)";
            } else {
                std::vector<double> steps;
                for (std::size_t i = a; i + 1 < b; ++i) steps.push_back(std::abs(double(y[i + 1]) - y[i]));
                const double unit = Percentile99(steps);
                round = std::abs(double(y[a]) - y[b - 1]) / unit;
                out = std::abs(double(y[b]) - y[b - 1]) / unit;
                natural = std::abs(double(s[a]) - s[a - 1]) / unit;
                goal = crossfadeMs > 0 ? "<= 1 (99th-pct steps)" : "(none without crossfade)";
            }
            char loop[32];
            std::snprintf(loop, sizeof loop, "%zu..%zu", a, b);
            std::printf("%-8s %-9s %-14s %-8.4f %-11.2f %-10.2f %-8.2f %s\n", sound.name,
                        crossfadeMs > 0 ? "30 ms" : "off", loop, r.Quality, round, out, natural, goal);
        }
    }
}

// A 440 Hz tone with three harmonics that already loops (every period the
// same): the case where an equal-power crossfade swells most.
std::vector<float> SteadyTone(std::size_t n) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double p = kTwoPi * 440.0 * double(i) / kRate;
        s[i] = float(0.4 * (std::sin(p) + 0.3 * std::sin(2 * p + 0.5) + 0.2 * std::sin(3 * p + 1.0)));
    }
    return s;
}

double MeanPower(const std::vector<float>& y, std::size_t from, std::size_t to) {
    double p = 0.0;
    for (std::size_t i = from; i < to; ++i) p += double(y[i]) * y[i];
    return to > from ? p / double(to - from) : 0.0;
}

// The blend as it was: sin/cos gains whatever the two stretches hold.
void EqualPowerCrossfade(std::vector<float>& y, kx::LoopBorders loop, std::size_t n) {
    n = std::min(n, kx::CrossfadeRoom(loop));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i + 1) / double(n) * std::numbers::pi / 2;
        const std::size_t at = loop.End - n + i;
        y[at] = float(std::cos(t) * y[at] + std::sin(t) * y[loop.Start - n + i]);
    }
    for (std::size_t i = 0; i < n && loop.End + i < y.size(); ++i) {
        const double t = double(i) / double(n) * std::numbers::pi / 2;
        y[loop.End + i] = float(std::cos(t) * y[loop.Start + i] + std::sin(t) * y[loop.End + i]);
    }
}

// The level while the loop's end blends into its start and while the end
// phase blends out of the loop, against the loop's own level where nothing
// is blended: dB, + a swell, - a dip. For the tones also how far the blends'
// 10 ms windows go beyond the range of the loop's own ("beyond"); for
// noise, whose 10 ms windows wander by a dB by themselves, the mean of 24
// noises.
void ReportSwell() {
    std::printf("Level across the 30 ms crossfade of split --auto, against the loop's own (dB; goal within +-0.5):\n");
    std::printf("%-8s %-26s %-26s\n", "sound", "gains after correlation", "equal power (as before)");
    std::printf("%-8s %-8s %-8s %-8s %-8s %-8s %-8s\n", "", "seam", "exit", "beyond", "seam", "exit", "beyond");
    struct Swell {
        double seam = 0, exit = 0, worst = 0;
    };
    const auto measure = [](const std::vector<float>& s, bool equalPower) {
        kx::SplitSettings settings;
        settings.Find = true;
        settings.SearchRange = std::size_t(kx::kLoopSearchMs * kRate / 1000);
        const std::size_t n = std::size_t(0.03 * kRate);
        settings.Crossfade = equalPower ? 0 : n;
        kx::SplitResult r = kx::SplitIntoPhases(s, settings);
        if (equalPower) EqualPowerCrossfade(r.Prepared, r.Borders, n);
        const auto& y = r.Prepared;
        const std::size_t a = r.Borders.Start, b = r.Borders.End;
        const double own = MeanPower(y, a + n, b - n);
        Swell w;
        w.seam = 10 * std::log10(MeanPower(y, b - n, b) / own);
        w.exit = 10 * std::log10(MeanPower(y, b, b + n) / own);
        // The loop's own 10 ms windows set the range its level moves in
        // (an engine's firing moves it by several dB); how far the blends'
        // windows go beyond that range is the swell or the dip.
        const std::size_t win = kRate / 100;
        double lo = 1e300, hi = 0.0;
        for (std::size_t i = a + n; i + win < b - n; i += win / 4) {
            lo = std::min(lo, MeanPower(y, i, i + win));
            hi = std::max(hi, MeanPower(y, i, i + win));
        }
        for (std::size_t i = b - n; i + win <= b + n; i += win / 4) {
            const double p = MeanPower(y, i, i + win);
            const double d = p > hi ? 10 * std::log10(p / hi) : p < lo ? 10 * std::log10(p / lo) : 0.0;
            if (std::abs(d) > std::abs(w.worst)) w.worst = d;
        }
        return w;
    };
    const struct {
        const char* name;
        std::vector<float> (*make)(std::size_t);
    } tones[] = {{"steady", SteadyTone}, {"engine", Engine}, {"vibrato", Vibrato}};
    for (const auto& t : tones) {
        const auto s = t.make(3 * kRate);
        const Swell ours = measure(s, false), before = measure(s, true);
        std::printf("%-8s %+-8.2f %+-8.2f %+-8.2f %+-8.2f %+-8.2f %+-8.2f\n", t.name, ours.seam, ours.exit, ours.worst,
                    before.seam, before.exit, before.worst);
    }
    Swell ours, before;
    constexpr int kNoises = 24;
    for (int seed = 0; seed < kNoises; ++seed) {
        std::vector<float> s = FilteredNoise(3 * kRate + std::size_t(seed) * 331);
        const Swell o = measure(s, false), b = measure(s, true);
        ours.seam += o.seam / kNoises, ours.exit += o.exit / kNoises;
        before.seam += b.seam / kNoises, before.exit += b.exit / kNoises;
    }
    std::printf("%-8s %+-8.2f %+-8.2f %-8s %+-8.2f %+-8.2f %-8s\n\n", "noise", ours.seam, ours.exit, "-", before.seam,
                before.exit, "-");
}

// Four partials in pairs a fraction of a hertz apart: the slow beating of
// an organ's ranks, which a short comparison cannot see.
std::vector<float> Organ(std::size_t n) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (int k = 1; k <= 4; ++k)
            v += (std::sin(kTwoPi * 220.0 * k * t) + 0.8 * std::sin(kTwoPi * (220.0 * k + 0.7 * k) * t + k)) / k;
        s[i] = float(0.2 * v);
    }
    return s;
}

// A struck bell: inharmonic partials dying away at their own rates.
std::vector<float> Bell(std::size_t n) {
    std::vector<float> s(n);
    const double hz[] = {400, 1080, 1720, 2650}, tau[] = {2.5, 1.4, 0.9, 0.5}, amp[] = {1, 0.6, 0.4, 0.3};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (int k = 0; k < 4; ++k) v += amp[k] * std::exp(-t / tau[k]) * std::sin(kTwoPi * hz[k] * t + k);
        s[i] = float(0.4 * std::min(1.0, t / 0.005) * v);
    }
    return s;
}

// A held "ah": harmonics of a 130 Hz voice with a slight wandering pitch,
// shaped by formants at 700, 1200 and 2600 Hz.
std::vector<float> Vowel(std::size_t n) {
    std::vector<float> s(n);
    Lcg rnd{23};
    double phase = 0, drift = 0;
    const auto formant = [](double f) {
        const auto peak = [f](double c, double bw) { return 1.0 / (1.0 + std::pow((f - c) / bw, 2)); };
        return peak(700, 130) + 0.6 * peak(1200, 150) + 0.25 * peak(2600, 200);
    };
    double gains[40];
    for (int k = 1; k < 40; ++k) gains[k] = formant(130.0 * k);
    for (std::size_t i = 0; i < n; ++i) {
        drift = 0.9995 * drift + 0.0005 * rnd.Next();
        phase += kTwoPi * 130.0 * (1 + 0.004 * std::sin(kTwoPi * 4.8 * double(i) / kRate) + 0.05 * drift) / kRate;
        double v = 0;
        for (int k = 1; k < 40 && 130.0 * k < kRate / 2; ++k) v += gains[k] * std::sin(k * phase) / std::sqrt(k);
        s[i] = float(0.25 * v);
    }
    return s;
}

std::vector<double> Bands(const std::vector<float>& y, std::size_t from, std::size_t n) {
    std::vector<std::complex<double>> x(kx::FftSize(n));
    for (std::size_t i = 0; i < n; ++i) x[i] = y[from + i] * (0.5 - 0.5 * std::cos(kTwoPi * double(i) / double(n)));
    kx::Fft(x);
    std::vector<double> bands(16, 1e-20);
    const double lo = std::log(100.0), hi = std::log(kRate / 2.0);
    for (std::size_t k = 1; k < x.size() / 2; ++k) {
        const double f = double(k) * kRate / double(x.size());
        if (f >= 100.0) bands[std::min<std::size_t>(15, std::size_t((std::log(f) - lo) / (hi - lo) * 16))] += std::norm(x[k]);
    }
    for (double& b : bands) b = 10 * std::log10(b);
    return bands;
}

double BandDistance(const std::vector<double>& a, const std::vector<double>& b) {
    const double top = std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
    double d = 0;
    int used = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::max(a[i], b[i]) > top - 40) d += std::abs(a[i] - b[i]), ++used;
    return used ? d / used : 0;
}

// What bench_loops measures of one looped sound.
struct LoopFigures {
    double seam = 0, inside = 0, step = 0, swell = 0, natural = 0;
};

// y: the sound as prepared, s: as it was. The spectral distance between the
// 50 ms before and after the seam as played against the same between
// neighbouring 50 ms inside the loop; the level step on each pass (the
// loop's first 50 ms against its last); the level during the crossfade
// beyond the loop's own range; and the step the sound itself has where it
// runs through the loop's start (its 50 ms before the start against the 50
// ms after), which no loop is to blame for. w: the windows' length.
LoopFigures MeasureLoop(const std::vector<float>& y, const std::vector<float>& s, kx::LoopBorders loop,
                        std::size_t crossfade, std::size_t w = std::size_t(0.05 * kRate)) {
    const std::size_t a = loop.Start, b = loop.End;
    LoopFigures f;
    f.seam = BandDistance(Bands(y, b - w, w), Bands(y, a, w));
    int places = 0;
    for (std::size_t at = a + w; at + 2 * w <= b - w; at += (b - a) / 9, ++places)
        f.inside += BandDistance(Bands(y, at, w), Bands(y, at + w, w));
    f.inside /= std::max(places, 1);
    f.step = 10 * std::log10(MeanPower(y, a, a + w) / MeanPower(y, b - w, b));
    f.natural = 10 * std::log10(MeanPower(s, a, a + w) / MeanPower(s, a - w, a));
    const std::size_t n = crossfade, win = kRate / 100;
    double lo = 1e300, hi = 0.0;
    for (std::size_t i = a + n; i + win < b - n; i += win / 4) {
        lo = std::min(lo, MeanPower(y, i, i + win));
        hi = std::max(hi, MeanPower(y, i, i + win));
    }
    for (std::size_t i = b - n; i + win <= b + n && i + win <= y.size(); i += win / 4) {
        const double p = MeanPower(y, i, i + win);
        const double d = p > hi ? 10 * std::log10(p / hi) : p < lo ? 10 * std::log10(p / lo) : 0.0;
        if (std::abs(d) > std::abs(f.swell)) f.swell = d;
    }
    return f;
}

enum class Search { Near, Sustain };

kx::SplitSettings SustainSettings(Search search) {
    kx::SplitSettings settings;
    settings.Rate = kRate;
    settings.Find = search == Search::Near;
    settings.Sustain = search == Search::Sustain;
    settings.SearchRange = std::size_t(kx::kLoopSearchMs * kRate / 1000);
    settings.Crossfade = std::size_t(0.03 * kRate);
    settings.Ramp = search == Search::Sustain ? kx::DecayRamp::Auto : kx::DecayRamp::Off;
    return settings;
}

// The loops of the whole-sustain search against the search near the
// middle three fifths (as before), on sounds with slow changes; where the
// decay ramp is on, also the same loop with one gain ramp for the whole
// sound (as before) beside the ramp band by band.
void ReportSustain() {
    std::printf("Loops over the whole sustain against the search near the middle (4 s sounds, 30 ms crossfade):\n");
    std::printf("%-8s %-16s %-16s %9s %9s %9s %9s %9s %9s\n", "sound", "search", "loop (ms)", "seam dB", "inside dB",
                "jump dB", "step dB", "natural", "swell dB");
    const struct {
        const char* name;
        std::vector<float> (*make)(std::size_t);
    } sounds[] = {{"organ", Organ}, {"vibrato", Vibrato}, {"bell", Bell},
                  {"vowel", Vowel}, {"engine", Engine},   {"noise", FilteredNoise}};
    const auto row = [](const char* sound, const char* search, kx::LoopBorders loop, const LoopFigures& f) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f..%.0f", loop.Start * 1000.0 / kRate, loop.End * 1000.0 / kRate);
        std::printf("%-8s %-16s %-16s %9.2f %9.2f %+9.2f %+9.2f %+9.2f %+9.2f\n", sound, search, text, f.seam, f.inside,
                    f.seam - f.inside, f.step, f.natural, f.swell);
    };
    for (const auto& sound : sounds) {
        const std::vector<float> s = sound.make(4 * kRate);
        for (Search search : {Search::Near, Search::Sustain}) {
            const kx::SplitSettings settings = SustainSettings(search);
            const kx::SplitResult r = kx::SplitIntoPhases(s, settings);
            const std::size_t a = r.Borders.Start, b = r.Borders.End, w = std::size_t(0.05 * kRate);
            if (!r.Ok() || a < w || b - a < 4 * w) {
                std::printf("%-8s %-16s (no loop)\n", sound.name, search == Search::Near ? "near" : "sustain");
                continue;
            }
            if (search == Search::Near) {
                row(sound.name, "near", r.Borders, MeasureLoop(r.Prepared, s, r.Borders, settings.Crossfade));
                continue;
            }
            if (r.RampDb != 0) {
                // The same loop with one gain for the whole sound.
                std::vector<float> one = s;
                kx::ApplyDecayRamp(one, r.Borders, r.RampDb);
                kx::SplitSettings rest = settings;
                rest.Ramp = kx::DecayRamp::Off;
                kx::PrepareLoopSound(one, r.Borders, rest);
                row(sound.name, "sustain, 1 ramp", r.Borders, MeasureLoop(one, s, r.Borders, settings.Crossfade));
            }
            row(sound.name, r.RampDb != 0 ? "sustain, bands" : "sustain", r.Borders,
                MeasureLoop(r.Prepared, s, r.Borders, settings.Crossfade));
            if (sound.make == Vowel) {
                // Windows of whole periods of the 130 Hz voice instead of
                // 50 ms (6.5 of them): what the step is made of.
                const std::size_t whole = std::size_t(std::lround(6 * kRate / 130.0));
                const LoopFigures f = MeasureLoop(r.Prepared, s, r.Borders, settings.Crossfade, whole);
                std::printf("%-8s (the same with windows of 6 whole periods, %.1f ms: step %+.2f dB, natural %+.2f dB)\n",
                            "", whole * 1000.0 / kRate, f.step, f.natural);
            }
        }
    }
    // One noise is one draw: 24 noises of their own, how often each goal holds.
    constexpr int kNoises = 24;
    std::printf("%-8s %-16s %-16s %9s %9s %9s\n", "24 noises", "search", "", "jump ok", "|step| ok", "both ok");
    for (Search search : {Search::Near, Search::Sustain}) {
        int jumpOk = 0, stepOk = 0, both = 0;
        double meanStep = 0, meanNatural = 0;
        for (int seed = 0; seed < kNoises; ++seed) {
            const std::vector<float> s = FilteredNoise(4 * kRate, 1000u + std::uint32_t(seed) * 7919u);
            const kx::SplitSettings settings = SustainSettings(search);
            const kx::SplitResult r = kx::SplitIntoPhases(s, settings);
            const LoopFigures f = MeasureLoop(r.Prepared, s, r.Borders, settings.Crossfade);
            jumpOk += f.seam - f.inside <= 0.5;
            stepOk += std::abs(f.step) <= 0.5;
            both += f.seam - f.inside <= 0.5 && std::abs(f.step) <= 0.5;
            meanStep += std::abs(f.step) / kNoises;
            meanNatural += std::abs(f.natural) / kNoises;
        }
        std::printf("%-8s %-16s %-16s %9d %9d %9d   (mean |step| %.2f dB, |natural| %.2f dB)\n", "", 
                    search == Search::Near ? "near" : "sustain", "", jumpOk, stepOk, both, meanStep, meanNatural);
    }
    std::printf("goals: jump <= 0.5 dB, |step| <= 0.5 dB, |swell| <= 0.5 dB\n\n");
}

void ReportDither() {
    // -40 dBFS: 0.01 of full scale, a second, so 440 Hz falls on a bin.
    std::vector<float> tone(kRate);
    for (int i = 0; i < kRate; ++i) tone[std::size_t(i)] = float(0.01 * std::sin(kTwoPi * 440.0 * i / kRate));
    std::printf("\n-40 dBFS 440 Hz sine at 15625 Hz, quantised to module bytes:\n");
    std::printf("%-7s %-10s %-19s %-11s %-17s %s\n", "dither", "tone (dB)", "largest harm. (dB)", "floor (dB)",
                "harmonic - floor", "worst harmonic - noise around it");
    for (kx::DitherKind k : {kx::DitherKind::None, kx::DitherKind::Tpdf, kx::DitherKind::Shaped}) {
        const kx::ToneSpectrum t = kx::MeasureTone(kx::QuantiseDithered(tone, k, kRate), 440.0, kRate);
        const auto dB = [](double p) { return 10.0 * std::log10(std::max(p, 1e-30)); };
        std::printf("%-7s %-10.1f %-19.1f %-11.1f %-17s %+.1f dB\n", kx::DitherName(k).c_str(), dB(t.Fundamental),
                    dB(t.LargestHarmonic), dB(t.Floor),
                    (std::to_string(std::lround(dB(t.LargestHarmonic) - dB(t.Floor))) + " dB").c_str(),
                    dB(t.WorstHarmonicToFloor));
    }
    std::printf("(powers per DFT bin in squared 8-bit steps; floor = median bin between the harmonics; without\n"
                " dither the error repeats with the tone, so it is all harmonics and no floor)\n\n");
}

const std::vector<float>& Big(int kind) {
    static const std::vector<float> sounds[3] = {Engine(kMiB), FilteredNoise(kMiB), Vibrato(kMiB)};
    return sounds[kind];
}

void BM_FindLoopPoints(benchmark::State& state) {
    const auto& s = Big(int(state.range(0)));
    state.SetLabel(kSounds[state.range(0)].name);
    const kx::LoopBorders wanted = kx::DefaultLoopBorders(s.size());
    for (auto _ : state) benchmark::DoNotOptimize(kx::FindLoopPoints(s, wanted, kRate / 10));
}
BENCHMARK(BM_FindLoopPoints)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The search over the whole sustain of 1 MiB (67 s), five candidates.
void BM_FindSustainLoops(benchmark::State& state) {
    const auto& s = Big(int(state.range(0)));
    state.SetLabel(kSounds[state.range(0)].name);
    for (auto _ : state) benchmark::DoNotOptimize(kx::FindSustainLoops(s, kRate, 5));
}
BENCHMARK(BM_FindSustainLoops)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The decay ramp over a loop of the middle three fifths of 1 MiB: one gain
// for the whole sound (0) beside the ramp band by band (1).
void BM_DecayRamp(benchmark::State& state) {
    const auto& s = Big(0);
    const kx::LoopBorders loop = kx::DefaultLoopBorders(s.size());
    state.SetLabel(state.range(0) ? "bands" : "one ramp");
    for (auto _ : state) {
        std::vector<float> y = s;
        if (state.range(0)) kx::ApplyBandDecayRamp(y, loop, kRate, 24.0);
        else kx::ApplyDecayRamp(y, loop, 3.0);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_DecayRamp)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The whole split of 1 MiB: search, 30 ms crossfade, dither, cutting.
void BM_SplitIntoPhases(benchmark::State& state) {
    const auto& s = Big(int(state.range(0)));
    state.SetLabel(kSounds[state.range(0)].name);
    kx::SplitSettings settings;
    settings.Find = true;
    settings.SearchRange = kRate / 10;
    settings.Crossfade = std::size_t(0.03 * kRate);
    for (auto _ : state) benchmark::DoNotOptimize(kx::SplitIntoPhases(s, settings));
}
BENCHMARK(BM_SplitIntoPhases)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The bare reference beside them: one pass over 1 MiB of floats.
void BM_ReferencePass(benchmark::State& state) {
    const auto& s = Big(0);
    for (auto _ : state) {
        double e = 0.0;
        for (float x : s) e += double(x) * x;
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_ReferencePass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ReportSeams();
    ReportSwell();
    ReportSustain();
    ReportDither();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
