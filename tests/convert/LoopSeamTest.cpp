#include "convert/LoopSeam.h"
#include "convert/LoopSounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

TEST(CrossfadeLoop, EndsTheLoopAsTheStartPhaseEnds) {
    const auto s = test::Noise(4000);
    const LoopBorders loop{1000, 3000};
    auto y = s;
    ASSERT_EQ(CrossfadeLoop(y, loop, 300), 300u);
    // The loop's last sample is the one before its start: going round is
    // the same step as going into the loop.
    EXPECT_EQ(y[loop.End - 1], s[loop.Start - 1]);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i >= loop.End - 300 && i < loop.End) continue;
        ASSERT_EQ(y[i], s[i]) << "touched outside the fade at " << i;
    }
    // The fade begins softly: its first sample is still mostly the loop's.
    EXPECT_NEAR(y[loop.End - 300], s[loop.End - 300], 0.02);
}

TEST(CrossfadeLoop, KeepsThePowerOfUnrelatedSounds) {
    const auto s = test::Noise(40000, 0.5f, 99);
    auto y = s;
    const LoopBorders loop{15000, 35000};
    CrossfadeLoop(y, loop, 10000);
    // A linear fade of two unrelated noises dips by 3 dB in the middle.
    double before = 0.0, middle = 0.0;
    for (std::size_t i = 0; i < 2000; ++i) {
        before += double(s[30000 - 1000 + i]) * s[30000 - 1000 + i];
        middle += double(y[30000 - 1000 + i]) * y[30000 - 1000 + i];
    }
    EXPECT_NEAR(middle / before, 1.0, 0.1);
}

TEST(BlendGains, FollowTheCorrelationFromEqualGainToEqualPower) {
    for (double t : {0.0, 0.1, 0.5, 0.77, 1.0}) {
        const TBlendGains same = BlendGains(t, 1.0);
        EXPECT_NEAR(same.Out + same.In, 1.0, 1e-12) << t;
        EXPECT_NEAR(same.In, t, 1e-12) << t;
        for (double r : {0.0, -0.6}) {
            const TBlendGains unrelated = BlendGains(t, r);
            EXPECT_NEAR(unrelated.Out * unrelated.Out + unrelated.In * unrelated.In, 1.0, 1e-12) << t << " " << r;
        }
        const TBlendGains half = BlendGains(t, 0.5);
        EXPECT_NEAR(half.Out * half.Out + half.In * half.In + half.Out * half.In, 1.0, 1e-12) << t;
    }
    EXPECT_EQ(BlendGains(0.0, 0.3).Out, 1.0);
    EXPECT_EQ(BlendGains(1.0, 0.3).In, 1.0);
}

TEST(CrossfadeLoop, BlendingAStretchWithItsOwnCopyChangesNothing) {
    // A tone whose loop holds whole periods: what is blended is the same
    // waveform, and the seam and the way out must keep its level (an
    // equal-power law swells here by 3 dB).
    std::vector<float> s(6000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = float(0.5 * std::sin(2 * 3.141592653589793 * double(i) / 50.0));
    const LoopBorders loop{1000, 4000};
    auto y = s;
    ASSERT_EQ(CrossfadeLoop(y, loop, 600), 600u);
    ASSERT_EQ(BlendLoopExit(y, loop, 600), 600u);
    for (std::size_t i = 0; i < s.size(); ++i) ASSERT_NEAR(y[i], s[i], 1e-5) << i;
}

TEST(CrossfadeLoop, IsCutToTheRoomBeforeAndInsideTheLoop) {
    const auto s = test::Noise(1000);
    const struct {
        LoopBorders loop;
        std::size_t asked, used;
    } cases[] = {
        {{100, 900}, 50, 50}, {{100, 900}, 500, 100}, {{600, 900}, 500, 150}, {{0, 900}, 50, 0},
        {{500, 500}, 50, 0},  {{500, 400}, 50, 0},    {{100, 1200}, 50, 0},
    };
    for (const auto& c : cases) {
        auto y = s;
        EXPECT_EQ(CrossfadeLoop(y, c.loop, c.asked), c.used) << c.loop.Start << ".." << c.loop.End;
        if (c.used == 0) {
            EXPECT_EQ(y, s);
        }
        // The loop's first sample stays, or the seam would move.
        if (c.loop.Start < s.size()) {
            EXPECT_EQ(y[c.loop.Start], s[c.loop.Start]);
        }
    }
}

TEST(BlendLoopExit, TheEndPhaseGoesOnFromTheCrossfadedLoop) {
    const auto s = test::Noise(5000, 0.5f, 3);
    const LoopBorders loop{1000, 3000};
    auto y = s;
    CrossfadeLoop(y, loop, 200);
    const auto faded = y;
    ASSERT_EQ(BlendLoopExit(y, loop, 200), 200u);
    // Leaving the loop is the same step as going round it.
    EXPECT_EQ(y[loop.End], faded[loop.Start]);
    EXPECT_EQ(y[loop.End] - y[loop.End - 1], faded[loop.Start] - faded[loop.End - 1]);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i >= loop.End && i < loop.End + 200) continue;
        ASSERT_EQ(y[i], faded[i]) << "at " << i;
    }
    // Cut to the end phase and to the loop; nothing for an empty end phase.
    auto z = faded;
    EXPECT_EQ(BlendLoopExit(z, {1000, 4990}, 200), 10u);
    EXPECT_EQ(BlendLoopExit(z, {4900, 4950}, 200), 50u);
    EXPECT_EQ(BlendLoopExit(z, {1000, 5000}, 200), 0u);
}

}  // namespace
}  // namespace kx
