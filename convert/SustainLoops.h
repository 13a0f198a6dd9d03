// Finding loops over the whole part of a sound that holds (after its attack,
// before its release): every loop length is tried, each judged by a long
// comparison (about 120 ms, long enough to see beating and vibrato) of what
// plays after the seam with what the sound itself does there, by the
// spectrum and by the level. The best are refined as FindLoopPoints does.
#pragma once

#include "convert/BandSplit.h"
#include "convert/LoopSearch.h"

#include <cstddef>
#include <span>
#include <vector>

namespace kx {

// [Begin, End) of the samples where the sound holds: from where it first
// comes within 3 dB of its loudest to where it last stays within 20 dB of
// it (10 ms frames).
struct SustainPart {
    std::size_t Begin = 0;
    std::size_t End = 0;
};
SustainPart FindSustain(std::span<const float> samples, int rate);

struct LoopCandidate {
    LoopBorders Borders;
    double Score = 0.0;        // the ranking: higher is better
    double Correlation = 0.0;  // of the long windows after the seam, -1..1
    double SpectrumDb = 0.0;   // how the spectra after the seam differ in shape
    double LevelStepDb = 0.0;  // the loop's start against its end (LoopLevelStepDb)
};

// Up to `count` loops of at least a quarter of the sustain (and 120 ms),
// best first, at least 10 ms apart in both borders,
// each refined to rising zero crossings where the seam bends least. Empty
// when the sound is too short for a loop of 120 ms.
std::vector<LoopCandidate> FindSustainLoops(std::span<const float> samples, int rate, std::size_t count);

// dB by which the loop's first 120 ms are louder than the 120 ms the sound
// itself has after the loop's end (or, at the sound's end, the loop's
// last): what the level steps by on every pass (positive for a decaying
// sound).
double LoopLevelStepDb(std::span<const float> samples, LoopBorders loop, int rate);

// A gain ramp over the loop, from 1 at its start to stepDb up at its end, so
// that a decaying loop ends as loud as it starts; the end phase takes the
// loop's last gain, so leaving the loop does not step either.
void ApplyDecayRamp(std::span<float> samples, LoopBorders loop, double stepDb);

// LoopLevelStepDb of each band: the partials of a bell die away at rates of
// their own. A band that holds next to nothing (60 dB under the sound)
// takes the whole sound's step; each is held within +-limitDb.
std::vector<double> LoopBandStepsDb(std::span<const float> samples, LoopBorders loop, int rate,
                                    const BandFilters& bands, double limitDb);

// ApplyDecayRamp band by band, each band by its own step, so that the loop
// ends with the spectrum it starts with, not only the level. The start
// phase is left as it was. Returns the steps used.
std::vector<double> ApplyBandDecayRamp(std::span<float> samples, LoopBorders loop, int rate, double limitDb);

}  // namespace kx
