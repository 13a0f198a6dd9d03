// Measuring what a conversion leaves in a sound: the power at single
// frequencies, for the dither's tests and benchmark.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kx {

// Power of the DFT bin nearest to `hz` (Goertzel), in squared 8-bit steps
// per sample: a sine of amplitude A steps at a bin's exact frequency gives
// about A^2 / 4.
double BinPower(std::span<const double> steps, double hz, int rate);

// Module bytes as signed steps around the silence byte.
std::vector<double> StepsOf(std::span<const std::uint8_t> bytes);

struct ToneSpectrum {
    double Fundamental = 0.0;      // power at the tone's own frequency
    double LargestHarmonic = 0.0;  // highest power among harmonics 2..10 below the Nyquist frequency
    double Floor = 0.0;            // median power of the bins between them
    // The largest ratio of a harmonic's power to the median of the bins
    // around it: shaped noise is louder at the top of the band, so each
    // harmonic is held against the noise where it lies.
    double WorstHarmonicToFloor = 0.0;
};

// For a tone of hz in the bytes: the harmonics the quantiser made, against
// the noise it made.
ToneSpectrum MeasureTone(std::span<const std::uint8_t> bytes, double hz, int rate);

}  // namespace kx
