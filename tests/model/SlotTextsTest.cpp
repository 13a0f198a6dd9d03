/*
 * Pins the texts shown for a slot's length and size, each derived from the phase lengths and flags
 * of a SampleHeader; no image bytes are needed.
 */
#include "model/SlotTexts.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(SlotTexts, Milliseconds) {
    struct Case { int p1, p2, p3; bool three; bool rate8k; std::int64_t ms; };
    // Milliseconds round to nearest: 100 samples at 15625 Hz are 6.4 and give 6, 8 are 0.512 and
    // give 1. Phases 2 and 3 count only with ThreePhases set, hence 1000 against 320 for the same
    // lengths.
    for (auto c : {Case{0, 0, 0, false, false, 0}, Case{15625, 0, 0, false, false, 1000},
                   Case{7812, 0, 0, false, true, 1000}, Case{100, 0, 0, false, false, 6},
                   Case{5000, 5000, 5625, true, false, 1000}, Case{5000, 5000, 5625, false, false, 320},
                   Case{1, 0, 0, false, true, 0}, Case{8, 0, 0, false, false, 1}}) {
        SampleHeader h;
        h.Phase1Len = c.p1, h.Phase2Len = c.p2, h.Phase3Len = c.p3;
        h.ThreePhases = c.three, h.Rate8k = c.rate8k;
        EXPECT_EQ(SlotMilliseconds(h), c.ms) << c.p1 << "+" << c.p2 << "+" << c.p3;
    }
}

TEST(SlotTexts, SizeTextSwitchesToKilobytesCutToOneDecimal) {
    struct Case { std::int64_t bytes; const char* text; };
    // Tenths go to the nearest: 10291 / 1024 = 10.0498 gives 10,0 and 10292 / 1024 = 10.0508 gives
    // 10,1.
    for (auto c : {Case{0, "0B"}, Case{10239, "10239B"}, Case{10240, "10,0kB"}, Case{10291, "10,0kB"},
                   Case{10292, "10,1kB"}, Case{1048575, "1024,0kB"}, Case{1048576, "1024,0kB"},
                   // cut, not rounded: 19,9992 stays 19,9
                   Case{20428, "19,9kB"}, Case{20429, "20,0kB"}})
        EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(SlotTexts, LabelsKeepTheCaptionSpaces) {
    SampleHeader h;
    h.Phase1Len = 15625;
    // The caption's own trailing space stays and the label adds another, hence two before the
    // number.
    EXPECT_EQ(SlotTimeLabel(" Time: ", h), " Time:  1000ms");
    EXPECT_EQ(SlotSizeLabel(" Size: ", h), " Size:  15,3kB");
    EXPECT_EQ(SlotTimeLabel(" Time: ", SampleHeader{}), " Time:  0ms");
    EXPECT_EQ(SlotSizeLabel(" Size: ", SampleHeader{}), " Size:  0B");
}

TEST(SlotTexts, PictureDescriptionSaysLengthModeAndRateOrEmpty) {
    SampleHeader h;
    EXPECT_EQ(SlotPictureDescription(h, "No loop"), "Empty");
    h.Phase1Len = 7812;
    h.Rate8k = 1;
    EXPECT_EQ(SlotPictureDescription(h, "1 phase loop"), "1000 ms, 1 phase loop, 7812 Hz");
    h.Rate8k = 0;
    // 7812 samples at 15625 Hz last 499.97 ms, rounded to 500.
    EXPECT_EQ(SlotPictureDescription(h, "No loop"), "500 ms, No loop, 15625 Hz");
}

}  // namespace
}  // namespace kx
