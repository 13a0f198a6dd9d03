#include "convert/BandSplit.h"

#include "convert/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx {
namespace {

constexpr double kLowestCrossoverHz = 125.0;
// Each crossover's transition spans a third of an octave on a raised
// cosine, so that neighbouring transitions meet but do not overlap.
constexpr double kTransitionOctaves = 1.0 / 3.0;

// The share of a frequency below a crossover: 1 well below, 0 well above.
double Below(double hz, double crossover) {
    if (hz <= 0.0) return 1.0;
    const double x = std::log2(hz / crossover) / kTransitionOctaves;  // -0.5..0.5 in the transition
    if (x <= -0.5) return 1.0;
    if (x >= 0.5) return 0.0;
    return 0.5 + 0.5 * std::cos(std::numbers::pi * (x + 0.5));
}

}  // namespace

std::vector<double> ThirdOctaveCrossovers(int rate) {
    std::vector<double> c;
    const double top = 0.45 * rate * std::pow(2.0, -kTransitionOctaves / 2);
    for (double hz = kLowestCrossoverHz; hz < top; hz *= std::pow(2.0, 1.0 / 3.0)) c.push_back(hz);
    return c;
}

double BandFilters::Mask(std::size_t band, double hz) const {
    const double below = band < Crossovers.size() ? Below(hz, Crossovers[band]) : 1.0;
    const double under = band > 0 ? Below(hz, Crossovers[band - 1]) : 0.0;
    return below - under;
}

BandFilters::BandFilters(int rate, std::vector<double> crossovers) : Crossovers(std::move(crossovers)), Rate(rate) {
    // About 130 ms of kernel: a grid of 8 Hz at 15625 Hz, fine enough for
    // the lowest transition.
    KernelSize = FftSize(std::size_t(std::max(rate, 1000)) * 13 / 100);
    BlockFft = 4 * KernelSize;
    const std::size_t bands = Crossovers.size() + 1;
    Spectra.resize(bands);
    std::vector<std::complex<double>> k(KernelSize);
    for (std::size_t b = 0; b < bands; ++b) {
        // The mask sampled on the kernel's grid gives a real, even (zero-phase)
        // kernel; the masks sum to 1, so the kernels sum to a unit impulse,
        // and a window that is 1 at the centre keeps it so.
        for (std::size_t j = 0; j < KernelSize; ++j) {
            const std::size_t f = std::min(j, KernelSize - j);
            k[j] = Mask(b, double(f) * rate / double(KernelSize));
        }
        Fft(k, true);
        std::vector<std::complex<double>> padded(BlockFft);
        for (std::size_t n = 0; n < KernelSize; ++n) {
            const double t = 2 * std::numbers::pi * double(n) / double(KernelSize);
            const double window = 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2 * t);  // Blackman
            // Centred on KernelSize / 2.
            padded[n] = k[(n + KernelSize / 2) % KernelSize].real() / double(KernelSize) * window;
        }
        Fft(padded);
        Spectra[b] = std::move(padded);
    }
}

std::vector<std::complex<double>> BandFilters::Segment(std::span<const float> sound, std::size_t from,
                                                       std::size_t count) const {
    std::vector<std::complex<double>> x(BlockFft);
    const std::size_t reach = Reach();
    for (std::size_t i = 0; i < count + 2 * reach; ++i) {
        const std::size_t at = from + i;  // from - reach + i, shifted to stay unsigned
        if (at >= reach && at - reach < sound.size()) x[i] = sound[at - reach];
    }
    Fft(x);
    return x;
}

std::vector<float> BandFilters::Band(std::span<const float> sound, std::size_t band, std::size_t from,
                                     std::size_t count) const {
    std::vector<float> out;
    out.reserve(count);
    const std::size_t block = BlockFft - KernelSize;
    for (std::size_t at = from; at < from + count; at += block) {
        const std::size_t n = std::min(block, from + count - at);
        std::vector<std::complex<double>> x = Segment(sound, at, n);
        for (std::size_t j = 0; j < BlockFft; ++j) x[j] *= Spectra[band][j];
        Fft(x, true);
        // The kernel is centred on Reach and the segment starts Reach early.
        for (std::size_t i = 0; i < n; ++i) out.push_back(float(x[i + 2 * Reach()].real() / double(BlockFft)));
    }
    return out;
}

void BandFilters::Apply(std::span<float> sound, std::size_t from, std::size_t to, const GainFunction& gains) const {
    to = std::min(to, sound.size());
    if (from >= to) return;
    // The bands are read from the sound as it was; a block is written once
    // every band of it is summed, and the blocks after it still need what
    // lies before them.
    const std::vector<float> original(sound.begin(), sound.end());
    const std::size_t block = BlockFft - KernelSize;
    std::vector<double> sum(block), g(block);
    for (std::size_t at = from; at < to; at += block) {
        const std::size_t n = std::min(block, to - at);
        const std::vector<std::complex<double>> x = Segment(original, at, n);
        std::fill(sum.begin(), sum.end(), 0.0);
        std::vector<std::complex<double>> y(BlockFft);
        for (std::size_t b = 0; b < Count(); ++b) {
            for (std::size_t j = 0; j < BlockFft; ++j) y[j] = x[j] * Spectra[b][j];
            Fft(y, true);
            gains(b, at, std::span(g).first(n));
            for (std::size_t i = 0; i < n; ++i) sum[i] += g[i] * y[i + 2 * Reach()].real() / double(BlockFft);
        }
        for (std::size_t i = 0; i < n; ++i) sound[at + i] = float(sum[i]);
    }
}

}  // namespace kx
