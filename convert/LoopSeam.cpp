#include "convert/LoopSeam.h"

#include <algorithm>
#include <cmath>

namespace kx {

double StretchCorrelation(std::span<const float> a, std::span<const float> b) {
    const std::size_t n = std::min(a.size(), b.size());
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0.0 && bb > 0.0 ? std::clamp(ab / std::sqrt(aa * bb), -1.0, 1.0) : 0.0;
}

TBlendGains BlendGains(double t, double correlation) {
    // The sum of two stretches of equal power P with correlation r has the
    // power (g1^2 + g2^2 + 2 r g1 g2) P: the linear law divided by its
    // square root keeps it at P. Stretches in opposite phase would need a
    // boost without bound; they get the equal-power law.
    const double r = std::clamp(correlation, 0.0, 1.0);
    t = std::clamp(t, 0.0, 1.0);
    const double norm = std::sqrt(t * t + (1 - t) * (1 - t) + 2 * r * t * (1 - t));
    return {(1 - t) / norm, t / norm};
}

std::size_t CrossfadeRoom(LoopBorders loop) {
    if (loop.End <= loop.Start) return 0;
    return std::min(loop.Start, (loop.End - loop.Start) / 2);
}

std::size_t CrossfadeLoop(std::span<float> samples, LoopBorders loop, std::size_t n) {
    if (loop.End > samples.size()) return 0;
    n = std::min(n, CrossfadeRoom(loop));
    const double r = StretchCorrelation(samples.subspan(loop.End - n, n), samples.subspan(loop.Start - n, n));
    for (std::size_t i = 0; i < n; ++i) {
        const TBlendGains g = BlendGains(double(i + 1) / double(n), r);
        const std::size_t at = loop.End - n + i;
        const double before = samples[loop.Start - n + i];
        samples[at] = float(g.Out * samples[at] + g.In * before);
    }
    return n;
}

std::size_t BlendLoopExit(std::span<float> samples, LoopBorders loop, std::size_t m) {
    if (loop.End >= samples.size() || loop.End <= loop.Start) return 0;
    m = std::min({m, samples.size() - loop.End, loop.End - loop.Start});
    // The loop's own continuation: what follows its (new) last sample.
    const double r = StretchCorrelation(samples.subspan(loop.Start, m), samples.subspan(loop.End, m));
    for (std::size_t i = 0; i < m; ++i) {
        const TBlendGains g = BlendGains(double(i) / double(m), r);
        const std::size_t at = loop.End + i;
        const double onward = samples[loop.Start + i];
        samples[at] = float(g.Out * onward + g.In * samples[at]);
    }
    return m;
}

}  // namespace kx
