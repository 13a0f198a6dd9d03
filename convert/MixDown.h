// Folds interleaved multi-channel frames into one channel.
#pragma once

#include <span>
#include <vector>

namespace kx {

// Averages the channels of each frame, so a full-scale stereo pair stays
// within full scale. A trailing partial frame is dropped; channels < 1
// gives nothing.
std::vector<float> MixDown(std::span<const float> interleaved, int channels);

}  // namespace kx
