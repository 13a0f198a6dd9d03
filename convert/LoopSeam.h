// Making a loop's seams inaudible by blending, for sounds (noise, a drifting
// tone) where no pair of loop points matches well enough on its own.
#pragma once

#include "convert/LoopSearch.h"

#include <cstddef>
#include <span>

namespace kx {

// Normalised correlation of two stretches of equal length (-1..1); 0 when
// either is silent.
double StretchCorrelation(std::span<const float> a, std::span<const float> b);

// The gains of a blend at t (0: all the outgoing stretch, 1: all the
// incoming one) that keep the level of two stretches of that correlation:
// equal gain (linear) for stretches that match, equal power for unrelated
// ones, and the laws between for what lies between.
struct TBlendGains {
    double Out = 1.0;
    double In = 0.0;
};
TBlendGains BlendGains(double t, double correlation);

// The longest crossfade the loop takes: half the loop (its first sample
// must stay as it was, or the seam moves) and no more than lies before it.
std::size_t CrossfadeRoom(LoopBorders loop);

// Crossfade (gains after the stretches' correlation) of the loop's last n samples with the n samples
// just before its start, reaching the latter fully on the loop's last
// sample: the loop then ends as the start phase ends, and going back to the
// loop's start is as seamless as going into it. n is cut to CrossfadeRoom;
// samples outside [End - n, End) are not touched. Returns the n used.
std::size_t CrossfadeLoop(std::span<float> samples, LoopBorders loop, std::size_t n);

// After CrossfadeLoop(n) the loop ends on the sample before Start, so the
// natural next sample is Start's, not End's: the end phase's first m
// samples are blended (gains after their correlation) from the loop's own continuation into
// the end phase, beginning exactly on the former. m is cut to the end phase
// and to the loop. Returns the m used.
std::size_t BlendLoopExit(std::span<float> samples, LoopBorders loop, std::size_t m);

}  // namespace kx
