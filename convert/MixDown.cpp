/*
 * Averages each interleaved frame into one sample, summing in double before narrowing to float.
 */
#include "convert/MixDown.h"

namespace kx {

std::vector<float> MixDown(std::span<const float> interleaved, int channels) {
    std::vector<float> mono;
    if (channels < 1) return mono;
    const std::size_t n = static_cast<std::size_t>(channels);
    // Integer division drops the partial frame: 7 values in 2 channels give 3 frames.
    const std::size_t frames = interleaved.size() / n;
    mono.reserve(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        for (std::size_t c = 0; c < n; ++c) sum += interleaved[f * n + c];
        mono.push_back(static_cast<float>(sum / channels));
    }
    return mono;
}

}  // namespace kx
