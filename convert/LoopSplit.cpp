#include "convert/LoopSplit.h"

#include "convert/Fade.h"
#include "convert/LoopSeam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kx {

LoopBorders DefaultLoopBorders(std::size_t length) {
    if (length < 3) return {length / 5, length - length / 5};
    // Every phase keeps a sample, however short the sound.
    const std::size_t start = std::max<std::size_t>(1, length / 5);
    // The end leaves one sample behind it and the loop at least one: length 10 gives 2..8, length
    // 3 gives 1..2.
    return {start, std::max(start + 1, std::min(length - 1, length - length / 5))};
}

namespace {
// More would lift the end phase's noise with it to no good.
constexpr double kMostDb = 12.0;
// A band may take more: the highest partial of a bell fades by 17 dB a
// second while the whole sound fades by under 4, and lifting one band
// lifts only the noise in it.
constexpr double kMostBandDb = 2 * kMostDb;
}  // namespace

double DecayRampDb(std::span<const float> sound, LoopBorders loop, const SplitSettings& settings) {
    if (settings.Ramp == DecayRamp::Off) return 0.0;
    const double step = std::clamp(LoopLevelStepDb(sound, loop, settings.Rate), -kMostDb, kMostDb);
    if (settings.Ramp == DecayRamp::Auto && std::abs(step) <= kDecayRampAutoDb) return 0.0;
    return step;
}

std::size_t PrepareLoopSound(std::vector<float>& sound, LoopBorders loop, const SplitSettings& settings) {
    if (loop.Start < 1 || loop.End <= loop.Start || loop.End >= sound.size()) return 0;
    // Band by band: where the partials fade at rates of their own, one gain
    // would level the loop and leave its spectrum to jump at the seam.
    if (DecayRampDb(sound, loop, settings) != 0.0) ApplyBandDecayRamp(sound, loop, settings.Rate, kMostBandDb);
    const std::size_t used = CrossfadeLoop(sound, loop, settings.Crossfade);
    if (used > 0) BlendLoopExit(sound, loop, used);
    ApplyFades(std::span(sound).first(loop.Start), settings.FadeIn, 0);
    ApplyFades(std::span(sound).subspan(loop.End), 0, settings.FadeOut);
    return used;
}

SplitResult SplitIntoPhases(std::span<const float> sound, const SplitSettings& settings) {
    SplitResult r;
    const std::size_t n = sound.size();
    if (n < 3) {
        r.Error = "the sound is too short for three phases (" + std::to_string(n) + " samples)";
        return r;
    }
    LoopBorders loop = settings.Loop.value_or(DefaultLoopBorders(n));
    bool found = false;
    if (settings.Sustain) {
        r.Candidates = FindSustainLoops(sound, settings.Rate, std::max<std::size_t>(1, settings.Candidates));
        if (!r.Candidates.empty()) {
            loop = r.Candidates.front().Borders;
            found = true;
        }
    }
    if (!found && (settings.Find || settings.Sustain)) {
        const FoundLoop near = FindLoopPoints(sound, loop, settings.SearchRange);
        loop = near.Borders;
        r.Quality = near.Quality;
    }
    if (loop.Start < 1 || loop.End <= loop.Start || loop.End >= n) {
        r.Error = "the loop " + std::to_string(loop.Start) + ".." + std::to_string(loop.End) +
                  " leaves no sample to one of the phases (the sound has " + std::to_string(n) + ")";
        return r;
    }
    if (!(settings.Find || settings.Sustain) || !r.Candidates.empty())
        r.Quality = SeamQuality(sound, loop, SeamWindow(sound, loop.Start, 0));
    r.Borders = loop;
    r.RampDb = DecayRampDb(sound, loop, settings);

    r.Prepared.assign(sound.begin(), sound.end());
    r.CrossfadeUsed = PrepareLoopSound(r.Prepared, loop, settings);

    const std::vector<std::uint8_t> bytes = QuantiseDithered(r.Prepared, settings.Dither, settings.Rate);
    r.Phases[0].assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(loop.Start));
    r.Phases[1].assign(bytes.begin() + std::ptrdiff_t(loop.Start), bytes.begin() + std::ptrdiff_t(loop.End));
    r.Phases[2].assign(bytes.begin() + std::ptrdiff_t(loop.End), bytes.end());
    return r;
}

std::string SplitSummary(const SplitResult& r, int rate) {
    const auto ms = [rate](std::size_t samples) { return rate > 0 ? samples * 1000.0 / rate : 0.0; };
    char text[200];
    std::snprintf(text, sizeof text, "loop %zu..%zu (%.1f..%.1f ms), seam quality %.4f, crossfade %.1f ms",
                  r.Borders.Start, r.Borders.End, ms(r.Borders.Start), ms(r.Borders.End), r.Quality,
                  ms(r.CrossfadeUsed));
    std::string summary = text;
    if (r.RampDb != 0.0) {
        std::snprintf(text, sizeof text, ", decay ramp %+.1f dB", r.RampDb);
        summary += text;
    }
    return summary;
}

}  // namespace kx
