/*
 * Checks the replacing of one phase inside a slot's image and the memory limit for imports. A
 * splice takes the old header and image, puts the new bytes in place of one phase, keeps the
 * others and sets the marks and lengths anew. Each test compares the resulting image with one
 * worked out by hand.
 */
#include "files/PhaseSplice.h"
#include "files/ImportBudget.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Filled(std::size_t n, std::uint8_t v) { return Bytes(n, v); }

// A well-formed three-phase image: phase bytes 0x11, 0x22, 0x33.
struct ThreePhaseSlot {
    SampleHeader h;
    Bytes image;
    // The layout is phase 1, FF, phase 2, FF, phase 3, 00; the three marks are the 3 added to
    // TotalLen.
    ThreePhaseSlot(int p1, int p2, int p3) {
        h.Loop = h.ThreePhases = 1;
        h.Phase1Len = p1;
        h.Phase2Len = p2;
        h.Phase3Len = p3;
        h.TotalLen = p1 + p2 + p3 + 3;
        image = Filled(std::size_t(p1), 0x11);
        image.push_back(0xFF);
        image.resize(image.size() + std::size_t(p2), 0x22);
        image.push_back(0xFF);
        image.resize(image.size() + std::size_t(p3), 0x33);
        image.push_back(0x00);
    }
};

TEST(MapSampleBytes, MovesTheMarksOnly) {
    // 00 and FF are marks in an image, so as samples they move to their neighbours 01 and FE. The
    // 01 and FE already present stay, which means the mapping can't be undone.
    Bytes b{0x00, 0x7F, 0xFF, 0x80, 0x01, 0xFE};
    MapSampleBytes(b);
    EXPECT_EQ(b, (Bytes{0x01, 0x7F, 0xFE, 0x80, 0x01, 0xFE}));
}

TEST(SplicePhase, PhaseTwoBetweenKeptPhases) {
    ThreePhaseSlot s(1000, 500, 300);
    Bytes file = Filled(700, 0x44);
    // Mark values at both ends of the file show that the new bytes are mapped before they go in.
    file[0] = 0xFF;
    file[699] = 0x00;
    SplicedSlot r = SplicePhase(s.h, s.image, 2, file);
    // 1000 + 700 + 300 and 3 marks. Phase 2 fills 1001 to 1700, its mark is at 1701, and phase 3
    // moves to 1702 to 2001.
    EXPECT_EQ(r.Header.TotalLen, 2003);
    EXPECT_EQ(r.Header.Phase2Len, 700);
    EXPECT_EQ(r.Header.Phase1Len, 1000);
    EXPECT_EQ(r.Header.Phase3Len, 300);
    ASSERT_EQ(r.Image.size(), 2003u);
    EXPECT_EQ(r.Image[1000], 0xFF);
    EXPECT_EQ(r.Image[1701], 0xFF);
    EXPECT_EQ(r.Image[2002], 0x00);
    EXPECT_EQ(r.Image[1001], 0xFE);  // mapped
    EXPECT_EQ(r.Image[1700], 0x01);
    EXPECT_EQ(Bytes(r.Image.begin(), r.Image.begin() + 1000), Filled(1000, 0x11));
    EXPECT_EQ(Bytes(r.Image.begin() + 1702, r.Image.begin() + 2002), Filled(300, 0x33));
}

TEST(SplicePhase, PhaseOneKeepsTheOtherPhasesBehindIt) {
    ThreePhaseSlot s(10, 5, 4);
    SplicedSlot r = SplicePhase(s.h, s.image, 1, Filled(3, 0x55));
    // 3 + 5 + 4 samples and 3 marks make 15.
    Bytes expect{0x55, 0x55, 0x55, 0xFF, 0x22, 0x22, 0x22, 0x22, 0x22, 0xFF, 0x33, 0x33, 0x33, 0x33, 0x00};
    EXPECT_EQ(r.Image, expect);
    EXPECT_EQ(r.Header.TotalLen, 15);
    EXPECT_EQ(r.Header.Phase1Len, 3);
}

TEST(SplicePhase, PhaseOneOfASinglePhaseSlotEndsWithTheEndMarkAndTwoSpareBytes) {
    SampleHeader h;
    SplicedSlot r = SplicePhase(h, Bytes{0, 0, 0}, 1, Bytes{0x00, 0x7F, 0xFF, 0x80});
    EXPECT_EQ(r.Header.TotalLen, 5);
    // Four samples and the end mark count in TotalLen; the two spare bytes do not, and their
    // values are left unchecked.
    ASSERT_EQ(r.Image.size(), 7u);
    EXPECT_EQ(Bytes(r.Image.begin(), r.Image.begin() + 5), (Bytes{0x01, 0x7F, 0xFE, 0x80, 0x00}));
}

TEST(SplicePhase, PhaseThreeReplacesTheTail) {
    ThreePhaseSlot s(4, 2, 6);
    SplicedSlot r = SplicePhase(s.h, s.image, 3, Bytes{0x66, 0x67});
    // Phases 1 and 2 stay with their marks, and the old six-byte tail is gone: 4 + 1 + 2 + 1 + 2 +
    // 1 = 11.
    Bytes expect{0x11, 0x11, 0x11, 0x11, 0xFF, 0x22, 0x22, 0xFF, 0x66, 0x67, 0x00};
    EXPECT_EQ(r.Image, expect);
    EXPECT_EQ(r.Header.TotalLen, 11);
    EXPECT_EQ(r.Header.Phase3Len, 2);
}

// A sample load leaves a buffer of exactly TotalLen; switched to three
// phases afterwards, the bytes behind phase 1 are missing. They count as 00
// and the marks of the three-phase layout are still written.
TEST(SplicePhase, ShortBufferOfAModeSwitchedSlotGivesAWellFormedImage) {
    SampleHeader h;
    h.Phase1Len = 3;
    h.TotalLen = 4;
    h.Loop = h.ThreePhases = 1;
    Bytes image{0x11, 0x11, 0x11, 0x00};

    // The 00 that ended phase 1 gives way to FF. Phase 3 is empty, so its end mark directly
    // follows the second FF: 3 + 1 + 2 + 1 + 0 + 1 = 8.
    SplicedSlot p2 = SplicePhase(h, image, 2, Bytes{0x22, 0x22});
    EXPECT_EQ(p2.Image, (Bytes{0x11, 0x11, 0x11, 0xFF, 0x22, 0x22, 0xFF, 0x00}));
    EXPECT_EQ(p2.Header.TotalLen, 8);

    // The empty phase 2 leaves the two FF marks side by side.
    SplicedSlot p3 = SplicePhase(h, image, 3, Bytes{0x33});
    EXPECT_EQ(p3.Image, (Bytes{0x11, 0x11, 0x11, 0xFF, 0xFF, 0x33, 0x00}));

    SplicedSlot p1 = SplicePhase(h, image, 1, Bytes{0x44});
    EXPECT_EQ(p1.Image, (Bytes{0x44, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(p1.Header.TotalLen, 4);
}

TEST(SplicePhase, OnlyLengthsChangeInTheHeader) {
    ThreePhaseSlot s(2, 2, 2);
    s.h.Rate8k = 1;
    s.h.Momentary = 1;
    s.h.StartPage = 77;
    s.h.Reserved[5] = 9;
    for (int phase = 1; phase <= 3; ++phase) {
        SampleHeader got = SplicePhase(s.h, s.image, phase, Bytes{0x40}).Header;
        // With the four lengths put back, comparing whole headers catches a change in any other
        // field.
        got.Phase1Len = s.h.Phase1Len;
        got.Phase2Len = s.h.Phase2Len;
        got.Phase3Len = s.h.Phase3Len;
        got.TotalLen = s.h.TotalLen;
        EXPECT_EQ(got, s.h) << phase;
    }
}

TEST(ImportBudgetExceeded, BoundaryAtModuleMemory) {
    // The limit lies 768 bytes below the module's memory. With 5000 used and 1000 of them
    // replaced, 4000 remain, so mem - 768 - 4000 still fits and one byte more does not.
    const std::int64_t mem = 1048576;
    struct Case {
        std::int64_t sum, replaced;
        std::uint64_t n;
        bool exceeded;
    } cases[] = {
        {0, 0, std::uint64_t(mem - 768), false},
        {0, 0, std::uint64_t(mem - 767), true},
        {5000, 1000, std::uint64_t(mem - 768 - 4000), false},  // the replaced phase is freed
        {5000, 1000, std::uint64_t(mem - 768 - 3999), true},
        {0, 0, 0xFFFFFFFFu, true},
        {0, 0, ~std::uint64_t(0), true},
    };
    // The last two sizes are huge; added to the sum, the largest would wrap round to a small
    // number, and it must still count as exceeded.
    for (const auto& c : cases) EXPECT_EQ(ImportBudgetExceeded(c.sum, c.replaced, c.n, mem), c.exceeded) << c.n;
}

}  // namespace
}  // namespace kx
