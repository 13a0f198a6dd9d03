/*
 * Checks how the loop bytes of a sample record map to a mode index, and how a channel's momentary
 * and Switch Control settings decide which of its slots can be used. SetModeFromIndex writes Loop
 * and ThreePhases, and ModeIndexOf reads them back as one index. ApplyChannelRules takes channel,
 * momentary, Switch Control, port open and mode index, and its SecondAvailable has to agree with
 * the table for SecondSlotAvailable. No test shares state with another.
 */
#include "model/SlotOptionRules.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(SlotOptionRules, ModeIndexAndFields) {
    for (int item : {0, 1, 2}) {
        SampleHeader h;
        SetModeFromIndex(h, item);
        EXPECT_EQ(ModeIndexOf(h), item);
        EXPECT_EQ(h.Loop, item >= 1);
        EXPECT_EQ(h.ThreePhases, item == 2);
    }
    // Both bytes start at 1, so a setter that ignored -1, the index for no selection, would leave
    // a sum of 2 and fail.
    SampleHeader h;
    h.Loop = h.ThreePhases = 1;
    SetModeFromIndex(h, -1);
    EXPECT_EQ(h.Loop + h.ThreePhases, 0);
}

// The item shown is Loop + ThreePhases as the record holds them, even for
// the bytes only a hand-made or foreign file brings; a sum past the last
// item shows the last item.
TEST(SlotOptionRules, ModeShownFromTheRecordsBytes) {
    struct Case { std::uint8_t loop, three; int item; };
    // The sum has to be taken wider than a byte before it is capped at 2: 255 + 1 would wrap to 0
    // in eight bits and show item 0. 0 + 1 gives item 1, the same as 1 + 0.
    const Case cases[] = {
        {0, 0, 0},   {1, 0, 1},   {1, 1, 2},   {0, 1, 1},
        {2, 0, 2},   {2, 1, 2},   {255, 0, 2}, {255, 1, 2}, {0, 2, 2}, {255, 255, 2},
    };
    for (const auto& c : cases) {
        SampleHeader h;
        h.Loop = c.loop;
        h.ThreePhases = c.three;
        EXPECT_EQ(ModeIndexOf(h), c.item) << int(c.loop) << "+" << int(c.three);
    }
}

TEST(SlotOptionRules, AvailabilityTable) {
    struct Case { TChannel ch; bool momentary, switchControl; std::uint8_t available; };
    // Channel A loses its second slot only with momentary on and Switch Control off; channel B
    // loses it as soon as either is on.
    for (auto c : {Case{TChannel::A, true, true, 1}, Case{TChannel::A, true, false, 0},
                   Case{TChannel::A, false, true, 1}, Case{TChannel::A, false, false, 1},
                   Case{TChannel::B, true, true, 0}, Case{TChannel::B, true, false, 0},
                   Case{TChannel::B, false, true, 0}, Case{TChannel::B, false, false, 1}})
        EXPECT_EQ(SecondSlotAvailable(c.ch, c.momentary, c.switchControl), c.available)
            << int(c.ch) << c.momentary << c.switchControl;
}

TEST(SlotOptionRules, MomentaryForcesALoopAndTakesTheSecondSlotOut) {
    for (TChannel ch : {TChannel::A, TChannel::B}) {
        // Modes -1 and 0 have no loop and move to 1, while 2 already loops and stays. The port is
        // open throughout, so the disabled test button comes from momentary alone.
        for (int mode : {-1, 0, 1, 2}) {
            ChannelState s = ApplyChannelRules({ch, true, false, true, mode});
            EXPECT_EQ(s.FirstModeIndex, mode <= 0 ? 1 : mode);
            EXPECT_FALSE(s.FirstNoLoopEnabled);
            EXPECT_FALSE(s.SecondGroupEnabled);
            EXPECT_FALSE(s.SecondTestEnabled);
            EXPECT_FALSE(s.A3TestEnabled.has_value());
            EXPECT_EQ(s.ChangedSlot, ch == TChannel::A ? 1 : 3);
            EXPECT_EQ(s.MomentaryFlag, 1);
            EXPECT_EQ(s.SecondAvailable, 0);
        }
    }
    // Under Switch Control the flag is not set; A2 stays in use, B2 does not.
    EXPECT_EQ(ApplyChannelRules({TChannel::A, true, true, true, 1}).MomentaryFlag, 0);
    EXPECT_EQ(ApplyChannelRules({TChannel::A, true, true, true, 1}).SecondAvailable, 1);
    EXPECT_EQ(ApplyChannelRules({TChannel::B, true, true, true, 1}).SecondAvailable, 0);
}

TEST(SlotOptionRules, WithoutMomentary) {
    struct Case { TChannel ch; bool switchControl, portOpen; bool group, test; std::optional<bool> a3; std::uint8_t avail; };
    // The second test needs both its group and an open port. The A3 value follows the port on
    // channel A and is empty on channel B.
    const Case cases[] = {
        {TChannel::A, false, false, true, false, false, 1},
        {TChannel::A, false, true, true, true, true, 1},
        {TChannel::A, true, true, true, true, true, 1},
        {TChannel::B, false, false, true, false, std::nullopt, 1},
        {TChannel::B, false, true, true, true, std::nullopt, 1},
        {TChannel::B, true, true, false, false, std::nullopt, 0},
        {TChannel::B, true, false, false, false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // "No loop" stays: only the momentary function moves the first group.
        ChannelState s = ApplyChannelRules({c.ch, false, c.switchControl, c.portOpen, 0});
        SCOPED_TRACE(testing::Message() << int(c.ch) << c.switchControl << c.portOpen);
        EXPECT_EQ(s.FirstModeIndex, 0);
        EXPECT_TRUE(s.FirstNoLoopEnabled);
        EXPECT_EQ(s.SecondGroupEnabled, c.group);
        EXPECT_EQ(s.SecondTestEnabled, c.test);
        // An empty optional is not equal to false, so "leave A3 alone" cannot pass for "disable
        // it".
        EXPECT_EQ(s.A3TestEnabled, c.a3);
        EXPECT_EQ(s.ChangedSlot, c.ch == TChannel::A ? 2 : 4);
        EXPECT_EQ(s.MomentaryFlag, 0);
        EXPECT_EQ(s.SecondAvailable, c.avail);
    }
}

TEST(SlotOptionRules, LoadPhaseItemsOnlyForThreePhasesInUse) {
    EXPECT_EQ(LoadPhaseItemsEnabled(1, 2), true);
    EXPECT_EQ(LoadPhaseItemsEnabled(1, 1), false);
    EXPECT_EQ(LoadPhaseItemsEnabled(1, 0), false);
    // With the second slot out of use the result is empty even for mode 2, which differs from the
    // false given for modes 0 and 1.
    EXPECT_EQ(LoadPhaseItemsEnabled(0, 2), std::nullopt);
}

TEST(SlotOptionRules, MomentaryBoxShownOnlyUnderMemoryControl) {
    SampleHeader h;
    h.Momentary = 1;
    EXPECT_TRUE(MomentaryBoxChecked(h, false));
    EXPECT_FALSE(MomentaryBoxChecked(h, true));
    EXPECT_FALSE(MomentaryBoxChecked(SampleHeader{}, false));
    EXPECT_TRUE(MomentaryBoxEnabled(false));
    EXPECT_FALSE(MomentaryBoxEnabled(true));
}

}  // namespace
}  // namespace kx
