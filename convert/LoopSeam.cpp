/*
 * Blends a loop's two seams in place with cosine and sine gains whose squares sum to 1.
 * CrossfadeLoop goes first, since BlendLoopExit counts on the loop already ending like the sound
 * before its start.
 */
#include "convert/LoopSeam.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx {

std::size_t CrossfadeRoom(LoopBorders loop) {
    if (loop.End <= loop.Start) return 0;
    return std::min(loop.Start, (loop.End - loop.Start) / 2);
}

std::size_t CrossfadeLoop(std::span<float> samples, LoopBorders loop, std::size_t n) {
    if (loop.End > samples.size()) return 0;
    n = std::min(n, CrossfadeRoom(loop));
    const double quarter = std::numbers::pi / 2.0;
    for (std::size_t i = 0; i < n; ++i) {
        // t ends at exactly 1: with n = 4 it runs 0.25, 0.5, 0.75, 1.
        const double t = double(i + 1) / double(n);
        const std::size_t at = loop.End - n + i;
        const double before = samples[loop.Start - n + i];
        samples[at] = float(std::cos(t * quarter) * samples[at] + std::sin(t * quarter) * before);
    }
    return n;
}

std::size_t BlendLoopExit(std::span<float> samples, LoopBorders loop, std::size_t m) {
    if (loop.End >= samples.size() || loop.End <= loop.Start) return 0;
    // Held to the loop's length, the reads from Start stop before End, where the writes begin.
    m = std::min({m, samples.size() - loop.End, loop.End - loop.Start});
    const double quarter = std::numbers::pi / 2.0;
    for (std::size_t i = 0; i < m; ++i) {
        const double t = double(i) / double(m);
        const std::size_t at = loop.End + i;
        // The loop's own continuation: what follows its (new) last sample.
        const double onward = samples[loop.Start + i];
        samples[at] = float(std::cos(t * quarter) * onward + std::sin(t * quarter) * samples[at]);
    }
    return m;
}

}  // namespace kx
