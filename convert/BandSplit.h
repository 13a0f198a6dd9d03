// A sound split into frequency bands that add back up to it: each band a
// zero-phase filter, and the filters together a single unit impulse, so
// that a gain of one on every band leaves the sound as it was.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace kx {

// Crossovers a third of an octave apart from 125 Hz up to below the
// Nyquist frequency: fine enough that the partials of a bell fall in bands
// of their own, coarse enough that a band of 120 ms holds a level.
std::vector<double> ThirdOctaveCrossovers(int rate);

class BandFilters {
public:
    // crossovers in Hz, rising; one band more than crossovers.
    BandFilters(int rate, std::vector<double> crossovers);

    std::size_t Count() const { return Spectra.size(); }
    // Samples either side of a sample that its bands depend on.
    std::size_t Reach() const { return KernelSize / 2; }
    // The band's gain at a frequency (0..1; the bands' gains sum to 1).
    double Mask(std::size_t band, double hz) const;

    // samples[from, from + count) of one band, the sound around the stretch
    // (zero beyond the sound's ends) filtered with it.
    std::vector<float> Band(std::span<const float> sound, std::size_t band, std::size_t from,
                            std::size_t count) const;

    // Fills gains[i] with the gain of `band` at sample from + i.
    using GainFunction = std::function<void(std::size_t band, std::size_t from, std::span<double> gains)>;
    // sound[from, to) becomes the sum of its bands, each times its gains.
    void Apply(std::span<float> sound, std::size_t from, std::size_t to, const GainFunction& gains) const;

private:
    // The band filters' spectra at BlockFft points; their kernels are
    // KernelSize long, centred on KernelSize / 2.
    std::vector<std::vector<std::complex<double>>> Spectra;
    std::vector<double> Crossovers;
    int Rate = 0;
    std::size_t KernelSize = 0;
    std::size_t BlockFft = 0;

    // The spectrum of sound[from - Reach, from + count + Reach), count at
    // most BlockFft - KernelSize.
    std::vector<std::complex<double>> Segment(std::span<const float> sound, std::size_t from, std::size_t count) const;
};

}  // namespace kx
