/*
 * Checks that the option controls and the slot records stay in step. A user's click runs a handler
 * that updates the records, while a record changed from outside reaches the controls through
 * ShowSlotOptions and then ApplySlotOptions. Slots 1, 2 and 5 are A1, A2 and A3, and slots 3 and 4
 * are B1 and B2. The momentary function and switch control can take a channel's second slot out of
 * use; Available records that, and the group boxes and test buttons follow it.
 */
#include "FormFixture.h"

namespace kx::test {
namespace {

using SlotsOptions = FormTest;

TEST_F(SlotsOptions, StartStateIsInTheRecords) {
    // Slot numbers start at 1, so the loop runs up to and including kSlotCount.
    for (int k = 1; k <= kSlotCount; ++k) {
        EXPECT_EQ(form->Slots[k].Header.Rate8k, 0);
        EXPECT_EQ(form->Slots[k].Header.SwitchControl, 0);
        EXPECT_EQ(form->Slots[k].Available, 1);
        EXPECT_EQ(form->ModeGroup(k)->ItemIndex(), 0);
    }
    EXPECT_EQ(form->Status.PanelText(1), "      Control: Memory   ");
}

TEST_F(SlotsOptions, MomentaryOnANoLoopSlotForcesALoopAndTakesA2Out) {
    form->AMomentary.Click();
    // The mode items are 0 for no loop, 1 for a one phase loop and 2 for three phases. Momentary
    // needs a loop, so item 0 gives way to item 1.
    EXPECT_EQ(form->RdGrpA1.ItemIndex(), 1);
    EXPECT_FALSE(form->RdGrpA1.ItemEnabled(0)) << "\"No loop\" is greyed while momentary";
    EXPECT_TRUE(form->RdGrpA1.ItemEnabled(1));
    EXPECT_FALSE(form->A2Group.Enabled());
    EXPECT_FALSE(form->RdGrpA2.Enabled());
    EXPECT_FALSE(form->A2Test.Enabled());
    EXPECT_EQ(form->Slots[1].Header.Momentary, 1);
    // Both records of the pair carry the flag, though A2 alone drops out of use.
    EXPECT_EQ(form->Slots[2].Header.Momentary, 1);
    EXPECT_EQ(form->Slots[2].Available, 0);
    EXPECT_EQ(form->Slots[1].Header.Loop, 1);
    EXPECT_NE(form->A1Group.Caption().find("(Mom. function)"), std::string::npos);
    EXPECT_NE(form->A2Group.Caption().find("(N/A)"), std::string::npos);

    form->AMomentary.Click();
    EXPECT_EQ(form->RdGrpA1.ItemIndex(), 1);  // stays on "1 phase loop"
    EXPECT_TRUE(form->RdGrpA1.ItemEnabled(0));
    EXPECT_TRUE(form->A2Group.Enabled());
    EXPECT_TRUE(form->RdGrpA2.Enabled());
    EXPECT_FALSE(form->A2Test.Enabled());  // no port open
    EXPECT_EQ(form->Slots[1].Header.Momentary, 0);
    EXPECT_EQ(form->Slots[2].Available, 1);
}

TEST_F(SlotsOptions, MomentaryOnChannelBLeavesChannelAAlone) {
    form->BMomentary.Click();
    EXPECT_EQ(form->RdGrpB1.ItemIndex(), 1);
    EXPECT_FALSE(form->B2Group.Enabled());
    EXPECT_EQ(form->Slots[3].Header.Momentary, 1);
    EXPECT_EQ(form->Slots[4].Available, 0);
    // Channel A must still show its start state, with no loop forced on it.
    EXPECT_EQ(form->RdGrpA1.ItemIndex(), 0);
    EXPECT_EQ(form->Slots[1].Header.Momentary, 0);
    EXPECT_TRUE(form->A2Group.Enabled());
}

TEST_F(SlotsOptions, SwitchControlTakesB2OutAndDisablesTheMomentaryBoxes) {
    form->SteuerSchalt.SetEnabled(true);
    form->SteuerSchalt.Click();
    EXPECT_TRUE(form->SteuerSchalt.Checked());
    EXPECT_FALSE(form->SteuerMem.Checked());
    EXPECT_FALSE(form->B2Group.Enabled());
    EXPECT_FALSE(form->RdGrpB2.Enabled());
    EXPECT_FALSE(form->B2Test.Enabled());
    // Switch control costs slot 4 alone; A2 stays available, unlike under A's momentary function.
    EXPECT_EQ(form->Slots[4].Available, 0);
    EXPECT_EQ(form->Slots[2].Available, 1);
    EXPECT_FALSE(form->AMomentary.Enabled());
    EXPECT_FALSE(form->BMomentary.Enabled());
    // The control mode is common to the whole form, so it has to be written into every slot's
    // record.
    for (int k = 1; k <= kSlotCount; ++k) EXPECT_EQ(form->Slots[k].Header.SwitchControl, 1) << k;
    EXPECT_EQ(form->PageControl1.ActivePage(), &form->SchaltSheet);
    EXPECT_EQ(form->Status.PanelText(1), "      Control: Switch       ");

    form->SteuerMem.Click();
    EXPECT_TRUE(form->B2Group.Enabled());
    EXPECT_TRUE(form->RdGrpB2.Enabled());
    EXPECT_FALSE(form->B2Test.Enabled());  // no port open
    EXPECT_EQ(form->Slots[4].Available, 1);
    EXPECT_TRUE(form->AMomentary.Enabled());
    EXPECT_EQ(form->PageControl1.ActivePage(), &form->MemSheet);
}

TEST_F(SlotsOptions, MomentaryUnderSwitchControlIsShownOffAndClearedOnApply) {
    form->AMomentary.Click();
    form->BMomentary.Click();
    ASSERT_EQ(form->Slots[1].Header.Momentary, 1);
    form->SteuerSchalt.SetEnabled(true);
    form->SteuerSchalt.Click();
    EXPECT_FALSE(form->AMomentary.Checked());
    EXPECT_FALSE(form->BMomentary.Checked());
    // The flag must leave both slots of each pair, not just the ones whose box was clicked.
    for (int k : {1, 2, 3, 4}) EXPECT_EQ(form->Slots[k].Header.Momentary, 0) << k;
    // A2 was out of use through the momentary function alone, so clearing that brings it back.
    EXPECT_EQ(form->Slots[2].Available, 1);
}

TEST_F(SlotsOptions, ThreePhasesLoopEnablesThePhaseItemsOnlyWhileInUse) {
    form->RdGrpB2.ClickItem(2);
    // Item 2 sets two flags: ThreePhases comes on top of Loop and doesn't replace it.
    EXPECT_EQ(form->Slots[4].Header.Loop, 1);
    EXPECT_EQ(form->Slots[4].Header.ThreePhases, 1);
    EXPECT_TRUE(form->MenuItem10.Enabled());
    EXPECT_TRUE(form->MenuItem11.Enabled());
    form->RdGrpB2.ClickItem(1);
    EXPECT_FALSE(form->MenuItem10.Enabled());
    EXPECT_FALSE(form->MenuItem11.Enabled());

    // Out of use, B2's items keep their state.
    form->RdGrpB2.ClickItem(2);
    form->BMomentary.Click();
    ASSERT_EQ(form->Slots[4].Available, 0);
    // With B2 in use, these values would disable the phase items, as item 1 did above. Since it is
    // out of use, they must stay enabled.
    form->Slots[4].Header.ThreePhases = 0;
    form->Slots[4].Header.Loop = 0;
    form->ShowSlotOptions(4);
    form->ApplySlotOptions(4);
    EXPECT_TRUE(form->MenuItem10.Enabled());

    form->RdGrpA1.ClickItem(2);
    EXPECT_TRUE(form->POPhase2.Enabled());
    EXPECT_TRUE(form->POPhase3.Enabled());
}

TEST_F(SlotsOptions, RateChangesAWholeChannel) {
    Fill(1, 7812);
    Fill(3, 7812);
    // Slot number 0 applies the options of both channels.
    form->ApplySlotOptions(0);
    // B1's text is kept for comparison, because a rate change on channel A must not touch it.
    const std::string b1Time = form->B1Time.Caption();
    form->A8kHz.Click();
    for (int k : {1, 2, 5}) EXPECT_EQ(form->Slots[k].Header.Rate8k, 1) << k;
    for (int k : {3, 4}) EXPECT_EQ(form->Slots[k].Header.Rate8k, 0) << k;
    // The same bytes last twice as long at half the rate: about 7,813 of them take 1000 ms at 8
    // kHz and 500 ms at 16 kHz.
    EXPECT_EQ(form->A1Time.Caption(), "  Time:     1000ms");
    EXPECT_EQ(form->B1Time.Caption(), b1Time);
    form->A16kHz.Click();
    EXPECT_EQ(form->A1Time.Caption(), "  Time:     500ms");
}

TEST_F(SlotsOptions, ARecordFromOutsideKeepsRateAndMomentary) {
    for (int k : {1, 3}) {
        Fill(k, 1000);
        form->Slots[k].Header.Rate8k = 1;
        form->Slots[k].Header.Momentary = 1;
        // Momentary does not go with "No loop", so the record needs a loop to be consistent.
        form->Slots[k].Header.Loop = 1;
        // Shown before applied: the record's values have to be on the controls first, or the
        // options would be applied from what the controls showed before.
        form->ShowSlotOptions(k);
        form->ApplySlotOptions(k);
        EXPECT_EQ(form->Slots[k].Header.Rate8k, 1) << k;
        EXPECT_EQ(form->Slots[k].Header.Momentary, 1) << k;
    }
    EXPECT_TRUE(form->A8kHz.Checked());
    EXPECT_TRUE(form->AMomentary.Checked());
    EXPECT_TRUE(form->B8kHz.Checked());
    EXPECT_TRUE(form->BMomentary.Checked());
}

TEST_F(SlotsOptions, SettingControlsFromRecordsRunsNoOptionHandler) {
    // Only the user's clicks may run these handlers.
    int clicks = 0;
    for (TNotifyEvent* e : {&form->A16kHz.OnClick, &form->A8kHz.OnClick, &form->AMomentary.OnClick,
                            &form->RdGrpA1.OnClick, &form->RdGrpA2.OnClick, &form->RdGrpA3.OnClick,
                            &form->A1Servo.OnClick, &form->A1Schalt.OnClick, &form->B16kHz.OnClick,
                            &form->B8kHz.OnClick, &form->BMomentary.OnClick, &form->RdGrpB1.OnClick,
                            &form->RdGrpB2.OnClick})
        *e = [&clicks](TObject*) { ++clicks; };
    // Slots 1 and 3 lead their channels, and first + 1 is the partner, A2 or B2.
    for (int first : {1, 3}) {
        form->Slots[first].Header.Rate8k = form->Slots[first + 1].Header.Rate8k = 1;
        form->Slots[first].Header.Momentary = 1;
        form->Slots[first].Header.Loop = 1;
        form->Slots[first + 1].Header.Loop = 1;
        form->Slots[first + 1].Header.ThreePhases = 1;
    }
    form->Slots[1].Header.SwitchFunction = 1;
    for (int k : {1, 2, 3, 4}) form->ShowSlotOptions(k);
    form->ApplySlotOptions(1);
    form->ApplySlotOptions(3);
    // The real handlers were replaced by the counter, so the control states below come from
    // showing and applying alone.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(form->A8kHz.Checked());
    EXPECT_TRUE(form->A1Schalt.Checked());
    EXPECT_FALSE(form->A1Servo.Checked());
    EXPECT_EQ(form->RdGrpA2.ItemIndex(), 2);
    EXPECT_TRUE(form->B8kHz.Checked());
    EXPECT_TRUE(form->BMomentary.Checked());
    EXPECT_EQ(form->RdGrpB2.ItemIndex(), 2);
    // The handlers are back afterwards.
    form->A16kHz.Click();
    form->B16kHz.Click();
    // One count for each click: the handlers are attached again, and the 8 kHz button that loses
    // its check adds none.
    EXPECT_EQ(clicks, 2);
}

TEST_F(SlotsOptions, ModeGroupClickSetsTheRecord) {
    form->RdGrpA3.ClickItem(1);
    EXPECT_EQ(form->Slots[5].Header.Loop, 1);
    EXPECT_EQ(form->Slots[5].Header.ThreePhases, 0);
    form->RdGrpA3.ClickItem(0);
    EXPECT_EQ(form->Slots[5].Header.Loop, 0);
}

TEST_F(SlotsOptions, TheUserCannotSwitchPages) {
    // SelectPage is the user's way to change pages and is refused; the page changes with the
    // control mode instead.
    EXPECT_FALSE(form->PageControl1.SelectPage(&form->SchaltSheet));
    EXPECT_EQ(form->PageControl1.ActivePage(), &form->MemSheet);
}

}  // namespace
}  // namespace kx::test
