// Fading a sound in and out, so that a cut in the middle of a recording
// does not start or stop with a click.
#pragma once

#include <cstddef>
#include <span>

namespace kx {

// Raised-cosine gain over the first fadeIn and the last fadeOut samples;
// lengths beyond the sound are cut to it. Where the two overlap both apply.
void ApplyFades(std::span<float> samples, std::size_t fadeIn, std::size_t fadeOut);

// Milliseconds at rate to whole samples, rounded; negative gives 0.
std::size_t MsToSamples(double ms, int rate);

}  // namespace kx
