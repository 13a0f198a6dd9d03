// The player thread against the audio seam: what it hands the output, and
// how stop and abort end it.
#include "FakeOutput.h"
#include "audio/SlotPlayer.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Ramp(std::size_t n, std::uint8_t from) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(from + i % 60);
    return b;
}

class SlotPlayerTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeSound> sound = std::make_shared<test::FakeSound>();
    TSlotPlayer player{test::FakeFactory(sound)};
    const Bytes start = Ramp(1000, 1), loop = Ramp(700, 80), end = Ramp(300, 160);
};

TEST_F(SlotPlayerTest, LoopRunsUntilStoppedThenTheEndPlays) {
    ASSERT_EQ(player.Play({start, loop, end, 7812}, 3), "");
    EXPECT_EQ(player.Tag(), 3);
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= start.size() + 3 * loop.size(); }));
    EXPECT_TRUE(player.Playing()) << "a loop plays on until told to stop";
    player.Stop();
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
    EXPECT_EQ(player.Tag(), 0);
    EXPECT_TRUE(test::StartLoopEnd(sound->Bytes(), start, loop, end, 3 * loop.size()));
    EXPECT_EQ(sound->rates, std::vector<int>{7812});
    EXPECT_EQ(sound->drains, 1);
    EXPECT_EQ(player.TakeError(), "");
}

TEST_F(SlotPlayerTest, SoundsWithoutALoopEndByThemselves) {
    const struct {
        const char* name;
        Bytes s, l, e, want;
    } cases[] = {
        {"no loop", start, {}, {}, start},
        {"three phases with an empty loop", start, {}, end, [&] {
             Bytes b = start;
             b.insert(b.end(), end.begin(), end.end());
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sound->bytes.clear();
        ASSERT_EQ(player.Play({c.s, c.l, c.e, 15625}, 1), "");
        ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
        EXPECT_EQ(sound->Bytes(), c.want);
    }
}

TEST_F(SlotPlayerTest, StopDuringTheStartGoesStraightToTheEnd) {
    const Bytes longStart = Ramp(200000, 1);
    ASSERT_EQ(player.Play({longStart, loop, end, 15625}, 1), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 0; }));
    player.Stop();
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
    const Bytes got = sound->Bytes();
    ASSERT_LT(got.size(), longStart.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end() - std::ptrdiff_t(end.size()), longStart.begin()));
    EXPECT_EQ(Bytes(got.end() - std::ptrdiff_t(end.size()), got.end()), end) << "no pass of the loop";
}

TEST_F(SlotPlayerTest, AbortEndsAtOnceAndANewPlayAbortsTheOld) {
    ASSERT_EQ(player.Play({start, loop, end, 15625}, 2), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > start.size(); }));
    ASSERT_EQ(player.Play({end, {}, {}, 7812}, 4), "") << "the second play ends the first";
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
    EXPECT_EQ(sound->flushes, 1);
    EXPECT_EQ(sound->rates, (std::vector<int>{15625, 7812}));
    const Bytes got = sound->Bytes();
    EXPECT_EQ(Bytes(got.end() - std::ptrdiff_t(end.size()), got.end()), end);

    ASSERT_EQ(player.Play({start, loop, end, 15625}, 2), "");
    player.Abort();
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(sound->flushes, 2);
}

TEST_F(SlotPlayerTest, OutputFailuresAreReported) {
    sound->openError = "Connection refused";
    EXPECT_EQ(player.Play({start, loop, end, 15625}, 1), "Connection refused");
    EXPECT_FALSE(player.Playing());

    sound->openError.clear();
    sound->writeError = "Broken pipe";
    ASSERT_EQ(player.Play({start, loop, end, 15625}, 1), "");
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); })) << "a failed write ends the play";
    EXPECT_EQ(player.TakeError(), "Broken pipe");
    EXPECT_EQ(player.TakeError(), "");
}

}  // namespace
}  // namespace kx
