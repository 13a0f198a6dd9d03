#include "link/Commands.h"
#include "link/DownloadPlan.h"

#include <gtest/gtest.h>

#include <optional>

#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kMem = 1048576;

TEST(SlotPlacement, RoundsUpAndAlwaysAddsABlock) {
    struct Case { std::int64_t len; std::int32_t block; std::int64_t want; };
    const Case cases[] = {
        {0, 4096, 4096}, {1, 4096, 4096}, {4095, 4096, 4096}, {4096, 4096, 8192}, {4097, 4096, 8192},
        {4, 256, 256},
        {0, 0, 256}, {300, 0, 512}, {300, -8, 512},  // a reported block size of 0 must not divide by 0
    };
    for (const auto& c : cases) EXPECT_EQ(RoundUpToBlock(c.len, c.block), c.want) << c.len << "/" << c.block;
}

TEST(SlotDataPlanning, EndsAndSubstitution) {
    Bytes curve(4096, 127);
    curve[0] = 0;
    curve[1] = 127;
    curve[2] = 255;
    Bytes a1(600, 0x40);
    a1.back() = 0x00;
    Bytes a1Markers = a1;
    a1Markers[256] = 0xFF;  // a separator at a block start is never replaced
    Bytes oneWith255 = {0x10, 0x20, 0xFF, 0x30, 0x00};
    Bytes threePhases = {0x10, 0xFF, 0x20, 0xFF, 0x30, 0x00};
    Bytes noEnd(10, 0x50);  // a buffer without its end byte

    struct Case {
        const char* what;
        Bytes data;
        bool three;
        bool servo;
        std::int64_t start, memory;
        std::size_t wantCount;
        SlotDataEnd wantEnd;
    };
    const Case cases[] = {
        {"small slot", {0x10, 0x20, 0x30, 0x00}, false, false, 0, kMem, 4, SlotDataEnd::EndByte},
        {"255 ends a one-phase slot", oneWith255, false, false, 0, kMem, 2, SlotDataEnd::StoppedEarly},
        {"255 separates three phases", threePhases, true, false, 0, kMem, 6, SlotDataEnd::EndByte},
        {"buffer without end byte", noEnd, false, false, 0, kMem, 10, SlotDataEnd::StoppedEarly},
        {"memory limit", a1, false, false, 4096 - 300, 4096, 299, SlotDataEnd::MemoryLimit},
        {"memory already full", a1, false, false, 4095, 4096, 0, SlotDataEnd::MemoryLimit},
        {"A1 curve", a1, false, true, 0, kMem, 600, SlotDataEnd::EndByte},
        {"A1 separator at block", a1Markers, true, true, 0, kMem, 600, SlotDataEnd::EndByte},
    };
    for (const auto& c : cases) {
        const auto plan = PlanSlotData(c.data, c.three, c.servo ? std::span<const std::uint8_t>(curve)
                                                                 : std::span<const std::uint8_t>(),
                                       c.start, c.memory);
        EXPECT_EQ(plan.Bytes.size(), c.wantCount) << c.what;
        EXPECT_EQ(plan.End, c.wantEnd) << c.what;
        EXPECT_LE(plan.Bytes.size(), c.data.size()) << c.what;
    }
    // A part at a time, as the download plans it (a block, and sizes that
    // split blocks), the parts add up to the whole plan and end with it.
    for (const auto& c : cases) {
        const std::span<const std::uint8_t> servo =
            c.servo ? std::span<const std::uint8_t>(curve) : std::span<const std::uint8_t>();
        const auto whole = PlanSlotData(c.data, c.three, servo, c.start, c.memory);
        for (const std::size_t part : {std::size_t(1), std::size_t(100), std::size_t(256), std::size_t(300)}) {
            Bytes parts;
            std::optional<SlotDataEnd> end;
            while (!end && parts.size() < c.data.size() + 1)
                end = PlanSlotDataPart(c.data, c.three, servo, c.start, c.memory, std::int64_t(parts.size()), part,
                                       parts);
            EXPECT_EQ(parts, whole.Bytes) << c.what << ", parts of " << part;
            EXPECT_EQ(end, whole.End) << c.what << ", parts of " << part;
        }
    }
    const auto a1Plan = PlanSlotData(a1, false, curve, 0, kMem);
    EXPECT_EQ(a1Plan.Bytes[0], 2);
    EXPECT_EQ(a1Plan.Bytes[256], 127);
    EXPECT_EQ(a1Plan.Bytes[512], 252);
    EXPECT_EQ(a1Plan.Bytes[1], 0x40);
    const auto markerPlan = PlanSlotData(a1Markers, true, curve, 0, kMem);
    EXPECT_EQ(markerPlan.Bytes[256], 0xFF);
    // an end byte at a block start goes out as it is
    Bytes endAtBlock(257, 0x40);
    endAtBlock[256] = 0x00;
    EXPECT_EQ(PlanSlotData(endAtBlock, false, curve, 0, kMem).Bytes.back(), 0x00);
}

// The most memory a module can have: a slot placed on the last page keeps
// what fits before the memory's last byte, and the page and length fit their
// fields of the header.
TEST(SlotDataPlanning, LastPageOfSixteenMiB) {
    constexpr std::int64_t k16MiB = 16 << 20;
    const std::int64_t lastPage = 0xFFFF;
    Bytes data(1000, 0x40);
    data.back() = 0x00;
    const auto plan = PlanSlotData(data, false, {}, lastPage * 256, k16MiB);
    EXPECT_EQ(plan.End, SlotDataEnd::MemoryLimit);
    EXPECT_EQ(plan.Bytes.size(), 255u);  // offsets 16776960..16777214
    EXPECT_EQ(PlanSlotData(data, false, {}, (lastPage - 3) * 256, k16MiB).End, SlotDataEnd::EndByte);
    // A slot of all but the last block puts the next one on that block.
    EXPECT_EQ(RoundUpToBlock(k16MiB - 4097, 4096) / 256, 0xFFF0);

    const auto header = SlotHeader(4, int(lastPage), 0xFFFFFF, 0);
    const auto fields = DecodeSlotHeader(header);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->StartPage, lastPage);
    EXPECT_EQ(fields->Length, 0xFFFFFF);
}

// What the header's fields can hold: a slot on page 65536 or past the
// memory is not told to the module at all, and no length reaches 2^24.
TEST(SlotPlacement, HeaderFieldsHoldEveryPlaceAndLengthSent) {
    constexpr std::int64_t k16MiB = 16 << 20;
    struct Case { std::int64_t start, memory; bool sent; };
    const Case cases[] = {
        {0, k16MiB, true},          {k16MiB - 256, k16MiB, true}, {k16MiB - 1, k16MiB, true},
        {k16MiB, k16MiB, false},    {k16MiB + 4096, k16MiB, false},
        {4096, 4096, false},        {4095, 4096, true},           {8192, 4096, false},
        {k16MiB, k16MiB * 2, false},  // a page the field cannot name, whatever the memory
        {-256, k16MiB, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SlotStartsInMemory(c.start, c.memory), c.sent) << c.start << "/" << c.memory;

    EXPECT_EQ(AnnouncedLength(0), 0);
    EXPECT_EQ(AnnouncedLength(0xFFFFFF), 0xFFFFFF);
    EXPECT_EQ(AnnouncedLength(0x1000000), 0xFFFFFF);
    EXPECT_EQ(AnnouncedLength(0x7FFFFFFF), 0xFFFFFF);

    // A1 of 16 MiB or more on a 16 MiB module: cut so that its length,
    // end byte included, is 0xFFFFFF and not 16 MiB (0 on the wire).
    for (std::int64_t total : {k16MiB - 1, k16MiB, k16MiB + 1}) {
        Bytes a1(std::size_t(total), 0x40);
        a1.back() = 0x00;
        const auto plan = PlanSlotData(a1, false, {}, 0, k16MiB);
        if (total < k16MiB) {
            EXPECT_EQ(plan.End, SlotDataEnd::EndByte) << total;
            EXPECT_EQ(std::int64_t(plan.Bytes.size()), total) << total;
        } else {
            EXPECT_EQ(plan.End, SlotDataEnd::MemoryLimit) << total;
            EXPECT_EQ(std::int64_t(plan.Bytes.size()) + 1, 0xFFFFFF) << total;
        }
    }
}

TEST(SlotPlacement, FirstSlotThatDoesNotFit) {
    constexpr std::int64_t k16MiB = 16 << 20;
    auto slot = [](std::int32_t total) {
        SampleHeader h;
        h.Phase1Len = total > 0 ? total - 1 : 0;
        h.TotalLen = total;
        return h;
    };
    struct Case {
        const char* what;
        std::vector<SampleHeader> h;
        std::int64_t memory;
        int wantSlot;
        std::int64_t wantStart;
    };
    const Case cases[] = {
        {"all empty", std::vector<SampleHeader>(5), kMem, 0, 0},
        {"A1 one byte short of the memory", {slot(kMem - 1), {}, {}, {}, {}}, kMem, 0, 0},
        {"A1 as large as the memory", {slot(kMem), {}, {}, {}, {}}, kMem, 1, 0},
        {"B1 past the end", {slot(kMem - 4096), {}, slot(10), {}, {}}, kMem, 3, kMem + 4096},
        {"A2 across the end", {slot(kMem - 8192), slot(5000), {}, {}, {}}, kMem, 2, kMem - 4096},
        {"A1 of 16 MiB - 1 fits 16 MiB", {slot(std::int32_t(k16MiB - 1)), {}, {}, {}, {}}, k16MiB, 0, 0},
        {"A1 of 16 MiB", {slot(std::int32_t(k16MiB)), {}, {}, {}, {}}, k16MiB, 1, 0},
    };
    for (const auto& c : cases) {
        const auto cut = FirstSlotCut(c.h, 4096, c.memory);
        EXPECT_EQ(cut.Slot, c.wantSlot) << c.what;
        if (c.wantSlot != 0) {
            EXPECT_EQ(cut.Start, c.wantStart) << c.what;
        }
    }
}

// Each slot's place and fit from the records alone: an empty slot still
// takes a block; one that begins on the memory's last byte is closed there
// (cut, losing nothing); one that begins at the end is not sent.
TEST(SlotPlacement, PlacesEverySlotAndSaysWhatGoesWhole) {
    auto slot = [](std::int32_t total) {
        SampleHeader h;
        h.Phase1Len = total > 0 ? total - 1 : 0;
        h.TotalLen = total;
        return h;
    };
    using F = SlotFit;
    struct Case {
        const char* what;
        std::vector<SampleHeader> h;
        std::int64_t memory;
        std::int32_t block;
        std::vector<std::int64_t> starts;
        std::vector<SlotFit> fits;
    };
    const Case cases[] = {
        {"all empty", std::vector<SampleHeader>(5), kMem, 4096, {0, 4096, 8192, 12288, 16384},
         {F::Whole, F::Whole, F::Whole, F::Whole, F::Whole}},
        {"A1 ends 4096 before the end: A2 begins at it", {slot(kMem - 4095), slot(10), {}, {}, {}}, kMem, 4096,
         {0, kMem, kMem + 4096, kMem + 8192, kMem + 12288}, {F::Whole, F::PastEnd, F::PastEnd, F::PastEnd, F::PastEnd}},
        {"A1's end byte on the last byte", {slot(kMem), {}, {}, {}, {}}, kMem, 4096,
         {0, kMem + 4096, kMem + 8192, kMem + 12288, kMem + 16384}, {F::Cut, F::PastEnd, F::PastEnd, F::PastEnd, F::PastEnd}},
        {"empty A2 on the last byte", {slot(12543), {}, slot(5), {}, {}}, 12545, 256,
         {0, 12544, 12800, 13056, 13312}, {F::Whole, F::Cut, F::PastEnd, F::PastEnd, F::PastEnd}},
        {"block size 0 counts pages", {slot(300), slot(1), {}, {}, {}}, kMem, 0, {0, 512, 768, 1024, 1280},
         {F::Whole, F::Whole, F::Whole, F::Whole, F::Whole}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto places = PlaceSlots(c.h, c.block, c.memory);
        ASSERT_EQ(places.size(), c.h.size());
        for (std::size_t k = 0; k < places.size(); ++k) {
            EXPECT_EQ(places[k].Start, c.starts[k]) << k;
            EXPECT_EQ(places[k].Fit, c.fits[k]) << k;
            EXPECT_EQ(places[k].Length, c.h[k].TotalLen) << k;
        }
    }
}

TEST(SlotDataPlanning, CurveIsNeverReadPastItsEnd) {
    // More than 4096 blocks (a module with more than 1 MiB): the last entry holds.
    Bytes curve(4096, 127);
    curve.back() = 200;
    Bytes data(4097 * 256 + 10, 0x40);
    data.back() = 0x00;
    const auto plan = PlanSlotData(data, false, curve, 0, 4 * kMem);
    ASSERT_EQ(plan.End, SlotDataEnd::EndByte);
    EXPECT_EQ(plan.Bytes[4095 * 256], 200);
    EXPECT_EQ(plan.Bytes[4096 * 256], 200);
    EXPECT_EQ(plan.Bytes[4097 * 256], 200);
}

TEST(DownloadProgress, TotalIsHeldAtMemorySize) {
    std::vector<SampleHeader> h(5);
    EXPECT_EQ(DownloadProgressTotal(h, kMem), 5);
    h[0].Phase1Len = 3;
    EXPECT_EQ(DownloadProgressTotal(h, kMem), 8);
    h[1].Phase1Len = 10;
    h[1].Phase2Len = 20;
    h[1].Phase3Len = 30;
    EXPECT_EQ(DownloadProgressTotal(h, kMem), 18);  // phases 2 and 3 count only with three phases
    h[1].ThreePhases = 1;
    EXPECT_EQ(DownloadProgressTotal(h, kMem), 70);
    h[2].Phase1Len = 2000000;
    EXPECT_EQ(DownloadProgressTotal(h, kMem), kMem);

    struct Case { std::int64_t count, total; int want; };
    const Case cases[] = {{0, 8, 0}, {1, 8, 13}, {4, 8, 50}, {8, 8, 100}, {9, 8, 100}, {1, 200, 1}, {1, 201, 0}, {5, 0, 100}};
    for (const auto& c : cases) EXPECT_EQ(ProgressPercent(c.count, c.total), c.want) << c.count << "/" << c.total;
}

}  // namespace
}  // namespace kx
