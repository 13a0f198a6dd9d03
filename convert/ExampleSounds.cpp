#include "convert/ExampleSounds.h"

#include "convert/ModuleWav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kx {
namespace {

constexpr double kRate = kRate16k;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Sum of harmonics 1..n of f with amplitudes 1/k, kept below the Nyquist
// frequency so that nothing folds back.
double Harmonics(double f, double t, int n) {
    double v = 0.0;
    for (int k = 1; k <= n && k * f < kRate / 2.0; ++k) v += std::sin(kTwoPi * k * f * t) / k;
    return v;
}

// Linear ramps of `ramp` seconds at both ends of a note of `length` seconds.
double Envelope(double t, double length, double ramp) {
    return std::clamp(std::min(t, length - t) / ramp, 0.0, 1.0);
}

}  // namespace

std::vector<float> EngineHum() {
    const int n = static_cast<int>(kRate);  // one second
    const double f = 40.0;
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        // A rough firing pulse: the fundamental, a strong second harmonic
        // and a rattle of higher ones, swelling with each firing.
        const double firing = 0.75 + 0.25 * std::cos(kTwoPi * f * t);
        const double v = 0.45 * std::sin(kTwoPi * f * t) + 0.30 * std::sin(kTwoPi * 2 * f * t + 0.7) +
                         0.12 * Harmonics(4 * f, t, 12);
        s[i] = static_cast<float>(1.5 * firing * v);
    }
    return s;
}

std::vector<float> HornTwoTone() {
    const double note = 0.4;
    const double notes[2] = {370.0, 466.0};
    const int perNote = static_cast<int>(note * kRate);
    std::vector<float> s;
    s.reserve(2 * perNote);
    for (double f : notes) {
        for (int i = 0; i < perNote; ++i) {
            const double t = i / kRate;
            s.push_back(static_cast<float>(0.42 * Envelope(t, note, 0.02) * Harmonics(f, t, 10)));
        }
    }
    return s;
}

std::vector<float> ClickBeep() {
    const int clickLen = static_cast<int>(0.004 * kRate);
    const int gapLen = static_cast<int>(0.04 * kRate);
    const double beep = 0.15;
    const int beepLen = static_cast<int>(beep * kRate);
    std::vector<float> s;
    s.reserve(clickLen + gapLen + beepLen);
    // The click: a fast-decaying burst of a fixed pseudo-random sequence.
    std::uint32_t lcg = 12345;
    for (int i = 0; i < clickLen; ++i) {
        lcg = lcg * 1664525u + 1013904223u;
        const double noise = static_cast<double>(lcg >> 8) / (1u << 24) * 2.0 - 1.0;
        s.push_back(static_cast<float>(0.8 * noise * std::exp(-i / (0.0008 * kRate))));
    }
    s.insert(s.end(), gapLen, 0.0f);
    for (int i = 0; i < beepLen; ++i) {
        const double t = i / kRate;
        s.push_back(static_cast<float>(0.8 * Envelope(t, beep, 0.01) * std::sin(kTwoPi * 1000.0 * t)));
    }
    return s;
}

std::vector<ExampleSound> ExampleSounds() {
    return {{"engine-hum.wav", EngineHum()}, {"horn.wav", HornTwoTone()}, {"beep.wav", ClickBeep()}};
}

}  // namespace kx
