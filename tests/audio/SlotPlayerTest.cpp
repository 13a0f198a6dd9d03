// The player thread against the audio seam: what it hands the output, and
// how stop and abort end it.
#include "FakeOutput.h"
#include "audio/SlotPlayer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes count up from `from` and wrap after 60 values. The fixture's parts therefore never
// share a value: start holds 1 to 60, loop 80 to 139, end 160 to 219. Any byte found in the output
// tells which part it came from.
Bytes Ramp(std::size_t n, std::uint8_t from) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(from + i % 60);
    return b;
}

class SlotPlayerTest : public ::testing::Test {
protected:
    // Declared before player, since members are built in this order and player's factory is made
    // from it. The tests keep this pointer to steer the output and read back what it took.
    std::shared_ptr<test::FakeSound> sound = std::make_shared<test::FakeSound>();
    TSlotPlayer player{test::FakeFactory(sound)};
    const Bytes start = Ramp(1000, 1), loop = Ramp(700, 80), end = Ramp(300, 160);
};

TEST_F(SlotPlayerTest, LoopRunsUntilStoppedThenTheEndPlays) {
    ASSERT_EQ(player.Play({start, loop, end, 7812}, 3), "");
    EXPECT_EQ(player.Tag(), 3);
    // 1000 + 3 * 700 = 3100 bytes mean that three passes of the loop are out before Stop comes.
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= start.size() + 3 * loop.size(); }));
    EXPECT_TRUE(player.Playing()) << "a loop plays on until told to stop";
    player.Stop();
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
    EXPECT_EQ(player.Tag(), 0);
    EXPECT_TRUE(test::StartLoopEnd(sound->Bytes(), start, loop, end, 3 * loop.size()));
    EXPECT_EQ(sound->rates, std::vector<int>{7812});
    // A play ended by Stop drains the output once; an aborted one is counted in flushes instead.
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
        // Both cases share one sound, so the first one's bytes must go before the second is
        // compared. No play is running here: the loop waited for that.
        sound->bytes.clear();
        ASSERT_EQ(player.Play({c.s, c.l, c.e, 15625}, 1), "");
        ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
        EXPECT_EQ(sound->Bytes(), c.want);
    }
}

TEST_F(SlotPlayerTest, StopDuringTheStartGoesStraightToTheEnd) {
    // Long enough for Stop to land while the start is still being written.
    const Bytes longStart = Ramp(200000, 1);
    ASSERT_EQ(player.Play({longStart, loop, end, 15625}, 1), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 0; }));
    player.Stop();
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
    const Bytes got = sound->Bytes();
    ASSERT_LT(got.size(), longStart.size());
    // If k bytes of the start went out before Stop, got holds k + 300 bytes, and the first k must
    // match the start. A loop byte among them would fail here, as none of its values occur in the
    // start.
    EXPECT_TRUE(std::equal(got.begin(), got.end() - std::ptrdiff_t(end.size()), longStart.begin()));
    EXPECT_EQ(Bytes(got.end() - std::ptrdiff_t(end.size()), got.end()), end) << "no pass of the loop";
}

TEST_F(SlotPlayerTest, AbortEndsAtOnceAndANewPlayAbortsTheOld) {
    ASSERT_EQ(player.Play({start, loop, end, 15625}, 2), "");
    // Past the start the first sound is in its loop and cannot end by itself, so only the second
    // Play can have ended it.
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > start.size(); }));
    ASSERT_EQ(player.Play({end, {}, {}, 7812}, 4), "") << "the second play ends the first";
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
    // The one flush belongs to the first play, which was cut off. The second ran to its end
    // without one.
    EXPECT_EQ(sound->flushes, 1);
    EXPECT_EQ(sound->rates, (std::vector<int>{15625, 7812}));
    const Bytes got = sound->Bytes();
    // Only the tail is compared, because how much of the first play got out depends on timing.
    EXPECT_EQ(Bytes(got.end() - std::ptrdiff_t(end.size()), got.end()), end);

    ASSERT_EQ(player.Play({start, loop, end, 15625}, 2), "");
    player.Abort();
    // Checked without waiting: the play must be over by the time Abort returns.
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(sound->flushes, 2);
}

TEST_F(SlotPlayerTest, OutputFailuresAreReported) {
    sound->openError = "Connection refused";
    // A failed open comes back from Play itself. A failed write happens later in the worker, so
    // Play has already returned "" and the error is fetched with TakeError, which hands it out
    // once.
    EXPECT_EQ(player.Play({start, loop, end, 15625}, 1), "Connection refused");
    EXPECT_FALSE(player.Playing());

    sound->openError.clear();
    sound->writeError = "Broken pipe";
    ASSERT_EQ(player.Play({start, loop, end, 15625}, 1), "");
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); })) << "a failed write ends the play";
    EXPECT_EQ(player.TakeError(), "Broken pipe");
    EXPECT_EQ(player.TakeError(), "");
}

TEST_F(SlotPlayerTest, ASoundServerThatHangsNeverHoldsUpStopAbortOrTheDestructor) {
    ASSERT_EQ(player.Play({start, loop, end, 15625}, 1), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 0; }));
    sound->hung = true;
    player.Stop();
    player.Abort();  // returns although the worker waits in Write
    EXPECT_FALSE(player.Playing());
    {
        TSlotPlayer other(test::FakeFactory(sound));
        // The hang is lifted just for this Play, which would otherwise fail at the open, and set
        // again so that the destructor meets a hung output.
        sound->hung = false;
        ASSERT_EQ(other.Play({start, loop, end, 15625}, 2), "");
        sound->hung = true;
    }  // the destructor returns too
    sound->hung = false;
}

TEST_F(SlotPlayerTest, AServerThatDoesNotAnswerTheOpenIsReportedAndLeftBehind) {
    // Set before Play, so it is the open that hangs and not a write.
    sound->hung = true;
    EXPECT_EQ(player.Play({start, loop, end, 15625}, 1), "the sound server does not answer");
    EXPECT_FALSE(player.Playing());
    sound->hung = false;
    // The abandoned worker plays nothing: it was aborted before it began.
    ASSERT_EQ(player.Play({end, {}, {}, 15625}, 2), "");
    ASSERT_TRUE(test::Eventually([&] { return !player.Playing(); }));
    // The abandoned worker has the same sound, so a single byte from it would show up here.
    EXPECT_EQ(sound->Bytes(), end);
}

// 64000 microseconds at 15625 Hz would be byte 1000, but with 1000 bytes written the last one is
// 999. With nothing written the answer stays 0 and does not become -1.
TEST(PlayPosition, HeardStreamPositionIsTheOutputsClockWithinWhatWasWritten) {
    const struct {
        std::int64_t written, heardUsec, want;
    } cases[] = {
        {1000, 16000, 250},  // 16 ms at 15625 Hz are 250 bytes
        {1000, 0, 0},        // not started yet
        {1000, 64000, 999},  // never past what was written
        {0, 0, 0},
        {1000, -5, 0},       // nonsense from the output changes nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeardStreamPosition(c.written, c.heardUsec, 15625), c.want) << c.written << " " << c.heardUsec;
}

TEST(PlayPosition, ImageOffsetFollowsTheRunsAndTheLoopStartsOver) {
    // Each run is a stream position, an image offset and a length. Position 2399 lies 699 bytes
    // into the run at 1700, which gives 1001 + 699 = 1700; 2700 is just past the last run and has
    // no offset.
    const std::vector<PlayedRun> runs = {{0, 0, 1000}, {1000, 1001, 700}, {1700, 1001, 700}, {2400, 1702, 300}};
    const struct {
        std::int64_t pos;
        std::optional<std::int64_t> want;
    } cases[] = {{0, 0},       {999, 999},   {1000, 1001}, {1699, 1700}, {1700, 1001},
                 {2399, 1700}, {2400, 1702}, {2699, 2001}, {2700, std::nullopt}, {-1, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ImageOffsetAt(runs, c.pos), c.want) << c.pos;
    EXPECT_EQ(ImageOffsetAt({}, 0), std::nullopt);
}

TEST_F(SlotPlayerTest, HeardOffsetIsWhereInTheImageTheOutputPlaysNow) {
    // One image: start, a mark, the loop, a mark, the end.
    Bytes image = start;
    // The marks belong to no part and are never played, so image offsets run ahead of stream
    // positions: the loop begins at 1001, the end at 1702.
    image.push_back(255);
    image.insert(image.end(), loop.begin(), loop.end());
    image.push_back(255);
    image.insert(image.end(), end.begin(), end.end());
    // The spans point into image, so it must not grow or go away while they are in use.
    const std::span<const std::uint8_t> img(image);
    const SlotSound parts{img.subspan(0, 1000), img.subspan(1001, 700), img.subspan(1702, 300), 15625};

    // The output takes the start, one pass of the loop and a piece of the
    // second, then holds.
    sound->holdAt = 1000 + 700 + 256;
    ASSERT_EQ(player.Play(parts, 1, img), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= sound->holdAt; }));
    // Of 1956 bytes written the last is stream byte 1955, which is 255 bytes into the pass that
    // began at 1700.
    EXPECT_EQ(player.HeardOffset(), 1001 + 255) << "the second pass starts at the loop's start again";

    // 16 ms still in the output: 250 bytes earlier.
    {
        std::lock_guard g(sound->lock);
        sound->latencyUsec = 16000;
    }
    sound->holdAt = 1000 + 700 + 512;
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= sound->holdAt; }));
    // Stream position 2212 - 250 = 1962 is 262 bytes into the second pass. It lies below the last
    // written byte, so nothing is taken off as it was above.
    EXPECT_EQ(player.HeardOffset(), 1001 + 512 - 250);
    // An output that cannot say shows nothing.
    sound->silent = true;
    EXPECT_EQ(player.HeardOffset(), std::nullopt);
    sound->silent = false;

    sound->holdAt = SIZE_MAX;
    player.Abort();
    EXPECT_EQ(player.HeardOffset(), std::nullopt);
    // Without an image there is nothing to point at.
    ASSERT_EQ(player.Play(parts, 1), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 2000; }));
    EXPECT_EQ(player.HeardOffset(), std::nullopt);
}

TEST_F(SlotPlayerTest, AShortLoopIsFollowedAsFarBackAsTheOutputHolds) {
    // A loop of three bytes: the 250 bytes still in the output span 83
    // passes of it.
    Bytes image = start;
    image.push_back(255);
    image.insert(image.end(), {7, 8, 9});
    const std::span<const std::uint8_t> img(image);
    {
        std::lock_guard g(sound->lock);
        sound->latencyUsec = 16000;
    }
    // The 200 passes each start over at 1001, so the lookup has to reach back through many short
    // runs, not just the latest few.
    sound->holdAt = 1000 + 3 * 200;
    ASSERT_EQ(player.Play({img.first(1000), img.subspan(1001, 3), {}, 15625}, 1, img), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= sound->holdAt; }));
    // Stream byte 1600 - 250 = 1350 is byte 350 % 3 = 2 of a pass.
    EXPECT_EQ(player.HeardOffset(), 1001 + 2);
    sound->holdAt = SIZE_MAX;
}

TEST_F(SlotPlayerTest, TheCursorWaitsUntilTheOutputPlays) {
    // The output takes a second of sound before it starts playing, as a
    // sound server does while it resumes a suspended sink.
    sound->started = false;
    // 61 * 256 = 15616 bytes, just under a second at 15625 Hz and less than the 20000 of the
    // image, so the play is still going when the cursor is read.
    sound->holdAt = 61 * 256;
    const Bytes image = Ramp(20000, 1);
    ASSERT_EQ(player.Play({image, {}, {}, 15625}, 1, image), "");
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() >= sound->holdAt; }));
    EXPECT_EQ(player.HeardOffset(), 0) << "nothing was heard yet";
    sound->started = true;
    // The image is all start, so stream position and image offset are the same: the last byte
    // written, 15615.
    EXPECT_EQ(player.HeardOffset(), 61 * 256 - 1);
    sound->holdAt = SIZE_MAX;
}

}  // namespace
}  // namespace kx
