/*
 * Gives two hearing curves as power gains, and averages a noise filter's squared magnitude under
 * whichever curve the caller passes in.
 */
#include "convert/HearingWeighting.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace kx {

double AWeightingPower(double f) {
    const double f2 = f * f;
    const double r = 12194.0 * 12194.0 * f2 * f2 /
                     ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) *
                      (f2 + 12194.0 * 12194.0));
    // At 1 kHz r is about 0.794, its square about 0.63, and the 2 dB factor of about 1.58 brings
    // that to 1.
    return r * r * std::pow(10.0, 2.0 / 10.0);
}

double Itu468Power(double f) {
    const double h1 = -4.737338981378384e-24 * std::pow(f, 6) + 2.043828333606125e-15 * std::pow(f, 4) -
                      1.363894795463638e-7 * f * f + 1;
    const double h2 =
        1.306612257412824e-19 * std::pow(f, 5) - 2.118150887518656e-11 * std::pow(f, 3) + 5.559488023498642e-4 * f;
    // h1 and h2 act as the real and imaginary parts of the denominator; at f = 0 they are 1 and 0,
    // so the gain is 0.
    const double r = 1.246332637532143e-4 * f / std::hypot(h1, h2);
    return r * r * std::pow(10.0, 18.2 / 10.0);
}

double WeightedNoiseGain(std::span<const double> a, int rate, double (*weighting)(double)) {
    constexpr int kGrid = 8192;
    double filtered = 0.0, plain = 0.0;
    for (int i = 0; i < kGrid; ++i) {
        // Midpoints of equal steps, so neither 0 nor pi is sampled.
        const double omega = std::numbers::pi * (i + 0.5) / kGrid;
        double re = 1.0, im = 0.0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            // The leading 1 of the filter is already in re, so a[0] belongs to a delay of one
            // sample.
            re += a[k] * std::cos(omega * double(k + 1));
            im -= a[k] * std::sin(omega * double(k + 1));
        }
        const double w = weighting(omega / (2 * std::numbers::pi) * rate);
        filtered += w * (re * re + im * im);
        plain += w;
    }
    // Both sums share the grid, so its spacing cancels; an empty filter gives exactly 1.
    return filtered / plain;
}

}  // namespace kx
