// Sounds with known loops for the loop tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kx::test {

// Period of exactly `period` samples: three harmonics with phases of their
// own, so that the period holds rising zero crossings that do not repeat
// within it.
inline std::vector<float> PeriodicSound(std::size_t n, double period, double level = 0.6, double offset = 0.0) {
    std::vector<float> s(n);
    const double w = 2 * std::numbers::pi / period;
    // A whole period is tiled, so that equal phases hold equal floats.
    const bool whole = period == std::floor(period);
    for (std::size_t i = 0; i < n; ++i) {
        const double at = whole ? double(i % std::size_t(period)) : double(i);
        s[i] = float(offset + level * (0.6 * std::sin(w * at + 0.3) + 0.3 * std::sin(2 * w * at + 1.1) +
                                       0.25 * std::sin(5 * w * at + 2.0)));
    }
    return s;
}

// Deterministic white noise, -level..level.
inline std::vector<float> Noise(std::size_t n, float level = 0.5f, std::uint32_t seed = 7) {
    std::vector<float> s(n);
    for (auto& x : s) {
        seed = seed * 1664525u + 1013904223u;
        x = level * (float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f);
    }
    return s;
}

}  // namespace kx::test
