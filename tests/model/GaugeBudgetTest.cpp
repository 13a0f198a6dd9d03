#include "model/GaugeBudget.h"

#include "link/DownloadPlan.h"
#include "model/SlotPlacement.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int32_t kMem = 1048576;
constexpr std::int32_t k16MiB = 16 << 20;

// A record as the imports make it; with stale, a one-phase slot that still
// holds the phases of an earlier "3 phases loop" (TotalLen keeps them).
SampleHeader Slot(int p1, int p2 = 0, int p3 = 0, bool three = false, bool stale = false) {
    SampleHeader h;
    h.Phase1Len = p1;
    h.Phase2Len = p2;
    h.Phase3Len = p3;
    h.ThreePhases = three ? 1 : 0;
    h.Loop = three || stale ? 1 : 0;
    if (p1 > 0) h.TotalLen = three || stale ? p1 + p2 + p3 + 3 : p1 + 1;
    return h;
}

// A record whose TotalLen disagrees with its phase, as a foreign file may
// bring it.
SampleHeader Broken(int p1, int totalLen) {
    SampleHeader h = Slot(p1);
    h.TotalLen = totalLen;
    return h;
}

Bytes ImageOf(const SampleHeader& h) {
    Bytes d(std::size_t(h.Phase1Len), 0x40);
    if (h.TotalLen > h.Phase1Len + 1) {
        d.push_back(0xFF);
        d.insert(d.end(), std::size_t(h.Phase2Len), 0x41);
        d.push_back(0xFF);
        d.insert(d.end(), std::size_t(h.Phase3Len), 0x42);
    }
    d.push_back(0x00);
    return d;
}

// What the download itself does with the records, byte by byte: the first
// slot with data that it does not send whole, or nothing.
std::optional<int> DownloadCuts(std::span<const SampleHeader> slots, std::int32_t block, std::int64_t memory) {
    std::int64_t start = 0;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const SampleHeader& h = slots[k];
        if (h.Phase1Len > 0) {
            if (start >= memory) return int(k) + 1;
            if (PlanSlotData(ImageOf(h), h.ThreePhases != 0, {}, start, memory).End == SlotDataEnd::MemoryLimit)
                return int(k) + 1;
        }
        start += RoundUpToBlock(h.TotalLen, block);
    }
    return std::nullopt;
}

// At every border the gauge says "over" exactly when the download cuts a
// slot with data; its figure passes the memory then and only then.
TEST(GaugeBudget, SaysOverExactlyWhenTheDownloadCuts) {
    struct Case {
        const char* what;
        std::array<SampleHeader, 5> slots;
        std::int32_t block, memory;
        std::int64_t total;  // the figure the caption shows
        bool over;
    };
    const Case cases[] = {
        {"all empty", {}, 4096, kMem, 0, false},
        {"one sound of 4000 bytes takes its block", {Slot(4000)}, 4096, kMem, 4096, false},
        {"A1 fills the memory but its last byte", {Slot(kMem - 2)}, 4096, kMem, kMem, false},
        {"A1 one byte over", {Slot(kMem - 1)}, 4096, kMem, kMem + 4096, true},
        // The audio bytes counted in blocks read exactly 100 % here, while A2
        // begins where the memory ends.
        {"A2 one block over", {Slot(kMem - 4097), Slot(4095)}, 4096, kMem, kMem + 8192, true},
        {"A2 ends on the last byte but one", {Slot(kMem - 4098), Slot(4094)}, 4096, kMem, kMem, false},
        {"A2's end byte on the last byte", {Slot(kMem - 4098), Slot(4095)}, 4096, kMem, kMem + 4096, true},
        {"empty slots take a block each", {Slot(0), Slot(0), Slot(98)}, 4096, 8192 + 100, 8192 + 100, false},
        {"behind two empty blocks, one byte over", {Slot(0), Slot(0), Slot(99)}, 4096, 8192 + 100, 12288, true},
        {"empty slots after the last sound count nothing", {Slot(4000)}, 4096, 4096, 4096, false},
        {"a memory smaller than a block", {Slot(3998)}, 4096, 4000, 4000, false},
        {"a memory smaller than a block, one byte over", {Slot(3999)}, 4096, 4000, 4096, true},
        {"three phases to the border", {Slot(1000, 1000, 2092, true)}, 4096, 4096, 4096, false},
        {"three phases one byte over", {Slot(1000, 1000, 2093, true)}, 4096, 4096, 8192, true},
        {"phases 2 and 3 left from three phases are not sent", {Slot(100, 2000, 2000, false, true)}, 4096, 4096,
         4096, false},
        {"but they still push the next slot on", {Slot(100, 2000, 2000, false, true), Slot(10)}, 4096, 8192, 12288,
         true},
        {"a record whose phase runs past its TotalLen", {Broken(5000, 10)}, 4096, 4096, 4097, true},
        {"16 MiB full", {Slot(k16MiB - 2)}, 4096, k16MiB, k16MiB, false},
        {"16 MiB one byte over", {Slot(k16MiB - 1)}, 4096, k16MiB, k16MiB + 4096, true},
        {"16 MiB in five slots", {Slot(4 << 20), Slot(4 << 20), Slot(4 << 20), Slot(4 << 20), Slot(0)}, 4096,
         k16MiB, k16MiB + 16384, true},
        {"16 MiB in four slots but the last byte", {Slot((4 << 20) - 2), Slot((4 << 20) - 2), Slot((4 << 20) - 2),
                                                    Slot((4 << 20) - 2)},
         4096, k16MiB, k16MiB, false},
        // A module may report a block size of 0: the download counts pages.
        {"block size 0, to the border", {Slot(300), Slot(510)}, 0, 1024, 1024, false},
        {"block size 0, one byte over", {Slot(300), Slot(511)}, 0, 1024, 1280, true},
        {"an empty slot on the last byte loses nothing", {Slot(12542)}, 256, 12545, 12544, false},
        {"but a sound behind it is not sent", {Slot(12542), Slot(0), Slot(1)}, 256, 12545, 13056, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GaugeBudget b = ComputeGaugeBudget(c.slots, c.block, c.memory);
        const bool downloadCuts = DownloadCuts(c.slots, c.block, c.memory).has_value();
        EXPECT_EQ(downloadCuts, c.over);
        EXPECT_EQ(b.OverLimit, downloadCuts);
        EXPECT_EQ(FirstSlotCut(c.slots, c.block, c.memory).Slot != 0, downloadCuts);
        EXPECT_EQ(b.Total, c.total);
        EXPECT_EQ(b.Total > c.memory, b.OverLimit);
        if (!b.OverLimit) {
            EXPECT_LE(b.Percent, 100);
        } else {
            EXPECT_GE(b.Percent, 100);
            EXPECT_EQ(b.GaugeColor, kGaugeRed);
        }
        EXPECT_EQ(b.GaugeProgress, std::min(b.Percent, 100));
    }
}

TEST(GaugeBudget, GaugeColourBoundaries) {
    struct Case { int percent; TColor colour; };
    // Both sides of each colour change are tested: green ends at 66 and yellow at 90. Values above
    // 100 stay red.
    for (auto c : {Case{0, kGaugeGreen}, Case{66, kGaugeGreen}, Case{67, kGaugeYellow},
                   Case{90, kGaugeYellow}, Case{91, kGaugeRed}, Case{100, kGaugeRed}, Case{250, kGaugeRed}})
        EXPECT_EQ(GaugeColorFor(c.percent), c.colour) << c.percent;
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

TEST(GaugeBudget, PercentColourAndLimitBlockByBlock) {
    // The module memory is 100 blocks so that each block is one percent.
    const std::int32_t block = 4096, mem = 100 * 4096;
    auto withBlocks = [&](int blocks) {
        std::array<SampleHeader, 5> slots{};
        slots[0] = Slot(blocks * block - 2);  // its image ends on the last byte but one of the block
        return ComputeGaugeBudget(slots, block, mem);
    };
    struct Case { int blocks; int percent; TColor colour; bool over; };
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

TEST(GaugeBudget, CountsEverySlotUpToTheLastSoundAndRoundsPercentHalvesToEven) {
    // 4096 + 8192 + 4096 + an empty block + 4096: the place A3 ends at.
    std::array<SampleHeader, 5> slots{Slot(4000), Slot(4096), Slot(1, 1, 1, true), Slot(0), Slot(10)};
    auto b = ComputeGaugeBudget(slots, 4096, 1048576);
    EXPECT_EQ(b.Total, 4096 + 8192 + 4096 + 4096 + 4096);
    EXPECT_EQ(MemoryCaption("     Memory usage", b.Total), "     Memory usage: 24kB");

    // Blocks of 1 byte: each one-byte sound takes 3. 3 of 600 bytes is 0.5
    // percent, 9 of 600 is 1.5: halves to even.
    std::array<SampleHeader, 5> half{Slot(1)};
    EXPECT_EQ(ComputeGaugeBudget(half, 1, 600).Total, 3);
    EXPECT_EQ(ComputeGaugeBudget(half, 1, 600).Percent, 0);
    std::array<SampleHeader, 5> oneAndHalf{Slot(1), Slot(1), Slot(1)};
    EXPECT_EQ(ComputeGaugeBudget(oneAndHalf, 1, 600).Total, 9);
    EXPECT_EQ(ComputeGaugeBudget(oneAndHalf, 1, 600).Percent, 2);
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
