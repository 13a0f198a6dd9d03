#include "model/SlotSound.h"
#include "model/SlotNames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

SampleHeader Header(int p1, int p2, int p3, int loop, int three, int rate8k = 0) {
    SampleHeader h;
    h.Phase1Len = p1, h.Phase2Len = p2, h.Phase3Len = p3;
    h.Loop = std::uint8_t(loop), h.ThreePhases = std::uint8_t(three), h.Rate8k = std::uint8_t(rate8k);
    h.TotalLen = std::int32_t(ImageLength(h));
    return h;
}

Bytes Of(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

struct RenderCase {
    const char* name;
    SampleHeader header;
    Bytes image;
    int loops;
    Bytes want;
    int rate;
};

TEST(SlotSound, RendersHandComputedImages) {
    // Images laid out as the module stores them: phases, FF between them,
    // 00 at the end (and the two spare bytes a phase-1 import leaves).
    const Bytes one = {0x10, 0x20, 0x30, 0x00, 0x00, 0x00};
    const Bytes three = {0x11, 0x12, 0xFF, 0x21, 0x22, 0x23, 0xFF, 0x31, 0x00};
    const Bytes emptyMiddle = {0x11, 0x12, 0xFF, 0xFF, 0x31, 0x32, 0x00};
    const std::vector<RenderCase> cases = {
        {"no loop: phase 1 once, loops ignored", Header(3, 0, 0, 0, 0), one, 5, {0x10, 0x20, 0x30}, 15625},
        {"one-phase loop, once", Header(3, 0, 0, 1, 0), one, 1, {0x10, 0x20, 0x30}, 15625},
        {"one-phase loop, three times: last sample runs into the first",
         Header(3, 0, 0, 1, 0), one, 3, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}, 15625},
        {"one-phase loop, zero passes", Header(3, 0, 0, 1, 0), one, 0, {}, 15625},
        {"three phases, loop twice: marks never played", Header(2, 3, 1, 1, 1), three, 2,
         {0x11, 0x12, 0x21, 0x22, 0x23, 0x21, 0x22, 0x23, 0x31}, 15625},
        {"three phases, no pass of the loop", Header(2, 3, 1, 1, 1), three, 0, {0x11, 0x12, 0x31}, 15625},
        {"three phases with an empty middle phase", Header(2, 0, 2, 1, 1), emptyMiddle, 4,
         {0x11, 0x12, 0x31, 0x32}, 15625},
        {"7812 Hz one-phase loop", Header(3, 0, 0, 1, 0, 1), one, 2, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30}, 7812},
        {"three-phase image shown as one phase: phase 1 only", Header(2, 3, 1, 0, 0), three, 2, {0x11, 0x12},
         15625},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SlotSound s = SlotSoundOf(c.header, c.image);
        EXPECT_EQ(s.Rate, c.rate);
        EXPECT_EQ(RenderSlotSound(s, c.loops), c.want);
        EXPECT_EQ(RenderedLength(s, c.loops), c.want.size());
    }
}

// The pieces come one phase at a time, so a long render never needs the
// whole sound at once; a sink that stops the render stops it there.
TEST(SlotSound, RenderedInPiecesThatStopWhenRefused) {
    const Bytes image = {0x11, 0x12, 0xFF, 0x21, 0x22, 0x23, 0xFF, 0x31, 0x00};
    const SlotSound s = SlotSoundOf(Header(2, 3, 1, 1, 1), image);
    std::vector<std::size_t> sizes;
    EXPECT_TRUE(RenderSlotSoundTo(s, 100000, [&sizes](std::span<const std::uint8_t> piece) {
        sizes.push_back(piece.size());
        return true;
    }));
    ASSERT_EQ(sizes.size(), 100002u);
    EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), 3u);
    EXPECT_EQ(RenderedLength(s, 100000), 300003u);

    int calls = 0;
    EXPECT_FALSE(RenderSlotSoundTo(s, 100000, [&calls](std::span<const std::uint8_t>) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
}

TEST(SlotSound, PhaseBordersFallOnTheRightSamples) {
    // Phase 1 of 1000 bytes, phase 2 of 500, phase 3 of 300, each a ramp
    // of its own so a sample taken from the wrong phase shows.
    SampleHeader h = Header(1000, 500, 300, 1, 1);
    Bytes image;
    for (int i = 0; i < 1000; ++i) image.push_back(std::uint8_t(1 + i % 100));
    image.push_back(0xFF);
    for (int i = 0; i < 500; ++i) image.push_back(std::uint8_t(101 + i % 50));
    image.push_back(0xFF);
    for (int i = 0; i < 300; ++i) image.push_back(std::uint8_t(201 + i % 50));
    image.push_back(0x00);
    ASSERT_EQ(image.size(), std::size_t(h.TotalLen));

    const Bytes out = RenderSlotSound(SlotSoundOf(h, image), 2);
    ASSERT_EQ(out.size(), 1000u + 2 * 500u + 300u);
    EXPECT_EQ(out[999], 100);    // last of phase 1
    EXPECT_EQ(out[1000], 101);   // first of phase 2, not the FF mark
    EXPECT_EQ(out[1499], 150);   // last of the first pass
    EXPECT_EQ(out[1500], 101);   // the loop starts over
    EXPECT_EQ(out[1999], 150);
    EXPECT_EQ(out[2000], 201);   // first of phase 3
    EXPECT_EQ(out.back(), 201 + 299 % 50);
    for (std::uint8_t b : out) ASSERT_TRUE(b != 0x00 && b != 0xFF);
}

TEST(SlotSound, BrokenOrEmptyRecordsPlayOnlyWhatTheImageHolds) {
    const Bytes image = {0x40, 0x41, 0xFF, 0x50, 0x00};
    // Empty slot: TotalLen 0, whatever the buffer still holds.
    SampleHeader empty = Header(2, 0, 0, 0, 0);
    empty.TotalLen = 0;
    EXPECT_TRUE(SlotSoundOf(empty, image).Empty());
    // Lengths beyond the image are cut to it.
    SampleHeader longer = Header(2, 1, 40, 1, 1);
    const SlotSound s = SlotSoundOf(longer, image);
    EXPECT_EQ(Of(s.Start), (Bytes{0x40, 0x41}));
    EXPECT_EQ(Of(s.Loop), (Bytes{0x50}));
    EXPECT_EQ(Of(s.End), (Bytes{}));
    // Negative lengths count as none.
    SampleHeader negative = Header(2, 0, 0, 0, 0);
    negative.Phase1Len = -5;
    EXPECT_TRUE(SlotSoundOf(negative, image).Empty());
    // A buffer shorter than the header says (as after a cut download).
    EXPECT_EQ(Of(SlotSoundOf(Header(9, 0, 0, 0, 0), Bytes{0x60, 0x61}).Start), (Bytes{0x60, 0x61}));
}

TEST(SlotSound, SlotNamesInAnyLetterCase) {
    EXPECT_EQ(SlotNumber("A1"), 1);
    EXPECT_EQ(SlotNumber("a2"), 2);
    EXPECT_EQ(SlotNumber("b1"), 3);
    EXPECT_EQ(SlotNumber("B2"), 4);
    EXPECT_EQ(SlotNumber("A3"), 5);
    for (const char* bad : {"", "A", "B3", "A12", "1", "C1"}) EXPECT_EQ(SlotNumber(bad), 0) << bad;
}

}  // namespace
}  // namespace kx
