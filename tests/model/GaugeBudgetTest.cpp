/*
 * Checks the way from slot headers to the memory gauge. GaugeBudgetBytes turns one header into
 * whole blocks, and ComputeGaugeBudget adds up five of them and derives percent, colour, gauge
 * progress and the over-limit flag from the sum. MemoryCaption then writes that total as text. The
 * tests share no state: each builds its own headers and picks block and memory sizes that make the
 * expected numbers easy to follow.
 */
#include "model/GaugeBudget.h"

#include <gtest/gtest.h>

#include <array>

namespace kx {
namespace {

// Fills the phase lengths and flags but not TotalLen, so the expected sizes have to come from the
// phases.
SampleHeader Slot(int p1, int p2 = 0, int p3 = 0, bool three = false) {
    SampleHeader h;
    h.Phase1Len = p1;
    h.Phase2Len = p2;
    h.Phase3Len = p3;
    h.ThreePhases = three ? 1 : 0;
    h.Loop = three ? 1 : 0;
    return h;
}

TEST(GaugeBudget, SlotCountsWholeBlocksAndOneMoreForAnExactMultiple) {
    struct Case { SampleHeader h; std::int32_t block; std::int64_t bytes; };
    // A used slot takes length / block + 1 blocks: 4095 gives one, 4096 gives two. A length of
    // zero or less takes none, and without a usable block size the plain length counts.
    const Case cases[] = {
        {Slot(0), 4096, 0},
        {Slot(1), 4096, 4096},
        {Slot(4000), 4096, 4096},
        {Slot(4095), 4096, 4096},
        {Slot(4096), 4096, 8192},
        {Slot(4097), 4096, 8192},
        {Slot(1, 1, 1, true), 4096, 4096},
        {Slot(1, 5000, 5000, false), 4096, 4096},  // phases 2 and 3 only count with three phases
        {Slot(100), 256, 256},
        {Slot(-7), 4096, 0},
        // A module reporting a block size of 0 must not stop the program.
        {Slot(4000), 0, 4000},
        {Slot(4000), -16, 4000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GaugeBudgetBytes(c.h, c.block), c.bytes) << c.h.Phase1Len << " block " << c.block;
}

TEST(GaugeBudget, GaugeColourBoundaries) {
    struct Case { int percent; TColor colour; };
    // Both sides of each colour change are tested: green ends at 66 and yellow at 90. Values above
    // 100 stay red.
    for (auto c : {Case{0, kGaugeGreen}, Case{66, kGaugeGreen}, Case{67, kGaugeYellow},
                   Case{90, kGaugeYellow}, Case{91, kGaugeRed}, Case{100, kGaugeRed}, Case{250, kGaugeRed}})
        EXPECT_EQ(GaugeColorFor(c.percent), c.colour) << c.percent;
}

TEST(GaugeBudget, SixteenMiBModule) {
    constexpr std::int32_t k16MiB = 16 << 20;
    std::array<SampleHeader, 5> slots{};
    slots[1].Phase1Len = k16MiB - 4097;  // counts 16 MiB - 4096
    auto b = ComputeGaugeBudget(slots, 4096, k16MiB);
    EXPECT_EQ(b.Total, k16MiB - 4096);
    // One block of 4096 is still free, but 99.98 percent rounds to 100. The limit therefore has to
    // be judged by bytes and not by the percentage.
    EXPECT_EQ(b.Percent, 100);
    EXPECT_FALSE(b.OverLimit);
    EXPECT_EQ(MemoryCaption("     Memory usage", b.Total), "     Memory usage: 16380kB");
    slots[4].Phase1Len = 1;  // one block more: the whole memory, still not over
    EXPECT_FALSE(ComputeGaugeBudget(slots, 4096, k16MiB).OverLimit);
    // The total is now 16 MiB + 4096, the first block too many.
    slots[3].Phase1Len = 1;
    b = ComputeGaugeBudget(slots, 4096, k16MiB);
    EXPECT_TRUE(b.OverLimit);
    EXPECT_EQ(b.GaugeProgress, 100);
    EXPECT_EQ(b.GaugeColor, kGaugeRed);
}

TEST(GaugeBudget, AllSlotsEmpty) {
    std::array<SampleHeader, 5> slots{};
    auto b = ComputeGaugeBudget(slots, 4096, 1048576);
    EXPECT_EQ(b.Total, 0);
    EXPECT_EQ(b.Percent, 0);
    EXPECT_EQ(b.GaugeColor, kGaugeGreen);
    EXPECT_FALSE(b.OverLimit);
    EXPECT_EQ(MemoryCaption("     Memory usage", b.Total), "     Memory usage: 0kB");
}

TEST(GaugeBudget, TotalPercentAndLimit) {
    // The module memory is 100 blocks so that each block is one percent.
    const std::int32_t block = 4096, mem = 100 * 4096;
    auto withBlocks = [&](int blocks) {
        std::array<SampleHeader, 5> slots{};
        // One byte below the multiple, because an exact multiple would count a further block.
        slots[0] = Slot(blocks * block - 1);  // counts exactly `blocks` blocks
        return ComputeGaugeBudget(slots, block, mem);
    };
    struct Case { int blocks; int percent; TColor colour; bool over; };
    // A completely full memory is not over the limit; 101 blocks are. Percent then goes on to 101
    // while the gauge progress stops at 100.
    for (auto c : {Case{66, 66, kGaugeGreen, false}, Case{67, 67, kGaugeYellow, false},
                   Case{90, 90, kGaugeYellow, false}, Case{91, 91, kGaugeRed, false},
                   Case{100, 100, kGaugeRed, false}, Case{101, 101, kGaugeRed, true}}) {
        auto b = withBlocks(c.blocks);
        EXPECT_EQ(b.Percent, c.percent) << c.blocks;
        EXPECT_EQ(b.GaugeProgress, std::min(c.percent, 100)) << c.blocks;
        EXPECT_EQ(b.GaugeColor, c.colour) << c.blocks;
        EXPECT_EQ(b.OverLimit, c.over) << c.blocks;
    }
}

TEST(GaugeBudget, SumsAllFiveSlotsAndRoundsPercentHalvesToEven) {
    std::array<SampleHeader, 5> slots{Slot(4000), Slot(4096), Slot(1, 1, 1, true), Slot(0), Slot(10)};
    auto b = ComputeGaugeBudget(slots, 4096, 1048576);
    // The empty fourth slot adds no block, and the 10 bytes of the last take a whole one: 20480
    // bytes, or 20 kB of 1024.
    EXPECT_EQ(b.Total, 4096 + 8192 + 4096 + 0 + 4096);
    EXPECT_EQ(MemoryCaption("     Memory usage", b.Total), "     Memory usage: 20kB");

    // 1 of 200 bytes is 0.5 percent, 3 of 200 is 1.5: halves to even.
    std::array<SampleHeader, 5> half{Slot(1)};
    // With a block of 1 the extra block is a single byte, so Slot(1) counts 2. Out of 400 that
    // makes the 0.5 percent tested next.
    EXPECT_EQ(ComputeGaugeBudget(half, 1, 200).Total, 2);
    EXPECT_EQ(ComputeGaugeBudget(half, 1, 400).Percent, 0);   // 0.5 -> 0
    std::array<SampleHeader, 5> oneAndHalf{Slot(2)};
    EXPECT_EQ(ComputeGaugeBudget(oneAndHalf, 1, 200).Percent, 2);  // 3 bytes, 1.5 -> 2
}

TEST(GaugeBudget, NoModuleMemoryShowsZeroPercentGreenButStillOver) {
    std::array<SampleHeader, 5> slots{Slot(4000)};
    // No percentage can be worked out from a memory of 0 or less, so the gauge stays at 0 and
    // green. Only OverLimit tells that the 4096 bytes do not fit.
    for (std::int32_t mem : {0, -1}) {
        auto b = ComputeGaugeBudget(slots, 4096, mem);
        EXPECT_EQ(b.Percent, 0);
        EXPECT_EQ(b.GaugeColor, kGaugeGreen);
        EXPECT_TRUE(b.OverLimit);
    }
}

TEST(GaugeBudget, CaptionShowsFractionalKilobytesWithComma) {
    EXPECT_EQ(MemoryCaption("     Memory usage", 4096), "     Memory usage: 4kB");
    // 1000 / 1024, written out in full and not rounded to whole kB.
    EXPECT_EQ(MemoryCaption("     Memory usage", 1000), "     Memory usage: 0,9765625kB");
}

}  // namespace
}  // namespace kx
