/*
 * Runs MixDown over a table of interleaved samples and compares the size before the values, so
 * that no index leaves either vector.
 */
#include "convert/MixDown.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

TEST(MixDown, AveragesTheChannelsOfEachFrame) {
    // Frames are averaged, not summed: stereo 1.0 and 0.0 give 0.5. Three samples on two channels
    // are one whole frame, and the leftover 0.9 is dropped. Zero channels give an empty result.
    const struct {
        const char* what;
        std::vector<float> in;
        int channels;
        std::vector<float> out;
    } cases[] = {
        {"mono unchanged", {0.5f, -0.25f}, 1, {0.5f, -0.25f}},
        {"stereo", {1.0f, 0.0f, 0.5f, -0.5f, -1.0f, -1.0f}, 2, {0.5f, 0.0f, -1.0f}},
        {"full-scale stereo stays full scale", {1.0f, 1.0f}, 2, {1.0f}},
        {"three channels", {0.3f, 0.6f, 0.9f}, 3, {0.6f}},
        {"partial last frame dropped", {0.2f, 0.4f, 0.9f}, 2, {0.3f}},
        {"no channels", {0.2f, 0.4f}, 0, {}},
        {"empty", {}, 2, {}},
    };
    for (const auto& c : cases) {
        const auto got = MixDown(c.in, c.channels);
        ASSERT_EQ(got.size(), c.out.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.out[i]) << c.what << " [" << i << "]";
    }
}

}  // namespace
}  // namespace kx
