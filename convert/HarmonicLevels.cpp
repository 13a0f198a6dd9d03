/*
 * Measures tones by probing one DFT bin at a time with Goertzel's recurrence instead of a full
 * transform. MeasureTone turns the bytes into signed steps once, then probes the tone, its
 * harmonics and bins between them; medians stand for the noise, so a few stray peaks barely move
 * it.
 */
#include "convert/HarmonicLevels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx {

double BinPower(std::span<const double> steps, double hz, int rate) {
    const std::size_t n = steps.size();
    if (n == 0 || rate <= 0) return 0.0;
    // The frequency snaps to a whole bin: with 1000 samples at 15625 Hz, 440 Hz gives 28.16, so
    // bin 28 at 437.5 Hz is measured.
    const double bin = std::round(hz * double(n) / rate);
    const double w = 2.0 * std::numbers::pi * bin / double(n);
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (double x : steps) {
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return power / (double(n) * double(n));
}

std::vector<double> StepsOf(std::span<const std::uint8_t> bytes) {
    std::vector<double> steps;
    steps.reserve(bytes.size());
    for (std::uint8_t b : bytes) steps.push_back(double(b) - 128.0);
    return steps;
}

ToneSpectrum MeasureTone(std::span<const std::uint8_t> bytes, double hz, int rate) {
    const std::vector<double> steps = StepsOf(bytes);
    ToneSpectrum t;
    t.Fundamental = BinPower(steps, hz, rate);
    const double nyquist = rate / 2.0;
    const double spacing = double(rate) / double(std::max<std::size_t>(bytes.size(), 1));
    const auto median = [](std::vector<double>& v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    for (int k = 2; k <= 10 && k * hz < nyquist - hz / 2; ++k) {
        const double power = BinPower(steps, k * hz, rate);
        t.LargestHarmonic = std::max(t.LargestHarmonic, power);
        std::vector<double> around;
        // Starting three bins out keeps the harmonic's own peak out of the noise it is compared
        // with.
        for (int d = 3; d <= 40; ++d)
            for (int side : {-1, 1}) {
                const double f = k * hz + side * d * spacing;
                if (f > 0 && f < nyquist) around.push_back(BinPower(steps, f, rate));
            }
        const double local = median(around);
        if (local > 0) t.WorstHarmonicToFloor = std::max(t.WorstHarmonicToFloor, power / local);
    }
    // Bins off the harmonics, spread over the band.
    std::vector<double> floor;
    for (double f = hz * 1.37; f < nyquist - hz; f += hz * 0.61) {
        const double nearest = std::round(f / hz) * hz;
        // Steps of 0.61 hz can land beside a harmonic: the second probe, at 1.98 hz, is skipped
        // when 0.02 hz is less than three bins.
        if (std::abs(f - nearest) < 3 * spacing) continue;
        floor.push_back(BinPower(steps, f, rate));
    }
    t.Floor = median(floor);
    return t;
}

}  // namespace kx
