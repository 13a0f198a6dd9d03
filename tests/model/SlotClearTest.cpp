/*
 * Checks that clearing a slot removes its sound, file names and options but keeps what belongs to
 * its place, such as the start page. Each test fills a record, clears it together with its image
 * bytes and compares the result. Switch Control comes from the argument, not from the old header.
 */
#include "model/SlotClear.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

// TotalLen 63 is the phases' 10 + 20 + 30 plus two marks and the end byte.
SampleDesc_T FilledSlot() {
    SampleDesc_T s;
    s.Available = 0;
    s.Changed = 0;
    s.ServoLoaded = 1;
    SampleHeader& h = s.Header;
    h.Phase1Len = 10, h.Phase2Len = 20, h.Phase3Len = 30, h.StartPage = 77, h.TotalLen = 63;
    h.Loop = h.ThreePhases = h.Rate8k = h.Momentary = h.SwitchFunction = 1;
    h.Reserved[3] = 9;
    s.Phase1File = "/a/b.wav", s.Phase2File = "c.wav", s.Phase3File = "d.wav";
    s.WaveBitmap.Set(3, 3, 0x123456);
    return s;
}

TEST(SlotClear, EmptiesSoundAndOptionsAndKeepsTheRest) {
    for (bool switchControl : {false, true}) {
        SampleDesc_T s = FilledSlot();
        std::vector<std::uint8_t> image(63, 0x80);
        ClearSlotRecord(s, image, switchControl);

        SampleHeader want;
        want.StartPage = 77;
        want.SwitchControl = switchControl;
        want.Reserved[3] = 9;
        EXPECT_EQ(s.Header, want);
        EXPECT_EQ(s.ServoLoaded, 0);
        EXPECT_TRUE(s.Phase1File.empty() && s.Phase2File.empty() && s.Phase3File.empty());
        EXPECT_EQ(s.Available, 0);
        EXPECT_EQ(s.Changed, 0);
        EXPECT_EQ(s.WaveBitmap.At(3, 3), 0x123456u);
        ASSERT_EQ(image.size(), 63u);
        // Only the first byte becomes the end mark; the image keeps its size and its other bytes.
        EXPECT_EQ(image[0], 0x00);
        EXPECT_EQ(image[1], 0x80);
    }
}

TEST(SlotClear, TwiceIsOnce) {
    SampleDesc_T once = FilledSlot(), twice = FilledSlot();
    std::vector<std::uint8_t> a(5, 0x80), b(5, 0x80);
    ClearSlotRecord(once, a, false);
    ClearSlotRecord(twice, b, false);
    ClearSlotRecord(twice, b, false);
    EXPECT_EQ(once.Header, twice.Header);
    EXPECT_EQ(a, b);
}

TEST(SlotClear, EmptyImageIsLeftAlone) {
    SampleDesc_T s = FilledSlot();
    // There is no first byte to write here, yet the header is still cleared.
    ClearSlotRecord(s, {}, false);
    EXPECT_EQ(s.Header.TotalLen, 0);
}

}  // namespace
}  // namespace kx
