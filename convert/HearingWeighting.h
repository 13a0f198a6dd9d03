// How hearing weighs noise by frequency, as power gains (0 dB at 1 kHz):
// what noise shaping is designed for and judged by.
#pragma once

#include <span>

namespace kx {

// The A curve (IEC 61672).
double AWeightingPower(double hz);
// ITU-R 468, the curve for noise: keener than A around 6 kHz.
double Itu468Power(double hz);

// The weighted noise of the filter 1 + a1 z^-1 + ... + aN z^-N on white
// input, against the same input unfiltered: mean of W |A|^2 over the band
// over mean of W, on a dense grid. Below 1 the filter lowers the noise.
double WeightedNoiseGain(std::span<const double> a, int rate, double (*weighting)(double));

}  // namespace kx
