// A plain radix-2 FFT for the sound analyses (loop search, benchmarks).
#pragma once

#include <complex>
#include <vector>

namespace kx {

// In place; the size must be a power of two. inverse: without the 1/N.
void Fft(std::vector<std::complex<double>>& a, bool inverse = false);

// The smallest power of two that is at least n.
std::size_t FftSize(std::size_t n);

}  // namespace kx
