// Slot options: controls to records (ApplySlotOptions), records to
// controls (ShowSlotOptions), and the handlers of the option controls.
#include "app/MainForm.h"
#include "model/SlotOptionRules.h"
#include "model/form/OptionHandlersOff.h"
#include "serial/Quorlan_Serial2.h"

namespace kx {

namespace {

// The group's first button ("No loop").
void SetFirstButtonEnabled(TRadioGroup& g, bool enabled) { g.SetItemEnabled(0, enabled); }

// Any rate8k other than 1 shows as r16.
void SetRate(TRadioButton& r16, TRadioButton& r8, std::uint8_t rate8k) {
    // A record can only ever show one of the pair checked.
    if (rate8k == 1) {
        r8.SetChecked(true);
        r16.SetChecked(false);
    } else {
        r16.SetChecked(true);
        r8.SetChecked(false);
    }
}

}  // namespace

// k selects the channel rules: 0 runs both, 1 or 2 those of A, 3 or 4 those of B, and 5 neither.
// Switch control and rates go to the records whatever k is.
void TMainForm::ApplySlotOptions(int k) {
    // Setting a button or group below could otherwise run its click handler and enter this method
    // again.
    TOptionHandlersOff off(*this);
    const bool switchControl = SteuerSchalt.Checked();
    const bool portOpen = Serial1 && Serial1->Active();

    // Kept from before the channel rules, which may rewrite Available; the end of the method
    // compares against it.
    const std::uint8_t wasAvailable[] = {Slots[2].Available, Slots[4].Available};
    for (int s = 1; s <= kSlotCount; ++s) Slots[s].Header.SwitchControl = switchControl ? 1 : 0;
    for (int s : {1, 2, 5}) Slots[s].Header.Rate8k = A8kHz.Checked() ? 1 : 0;
    for (int s : {3, 4}) Slots[s].Header.Rate8k = B8kHz.Checked() ? 1 : 0;

    auto channel = [&](TChannel ch, TCheckBox& momentary, TRadioGroup& firstGroup, TRadioGroup& secondGroup,
                       TGroupBox& secondBox, TButton& secondTest, int first) {
        // The rules get the state of the controls and answer with a ChannelState; the lines below
        // carry that to both slots of the pair, first and first + 1 (3 and 4 for channel B).
        const ChannelState st =
            ApplyChannelRules({ch, momentary.Checked(), switchControl, portOpen, firstGroup.ItemIndex()});
        if (st.FirstModeIndex != firstGroup.ItemIndex()) firstGroup.SetItemIndex(st.FirstModeIndex);
        SetFirstButtonEnabled(firstGroup, st.FirstNoLoopEnabled);
        secondGroup.SetEnabled(st.SecondGroupEnabled);
        secondBox.SetEnabled(st.SecondGroupEnabled);
        secondTest.SetEnabled(st.SecondTestEnabled);
        if (st.A3TestEnabled) A3Test.SetEnabled(*st.A3TestEnabled);
        Slots[st.ChangedSlot].Changed = 1;
        Slots[first].Header.Momentary = Slots[first + 1].Header.Momentary = st.MomentaryFlag;
        Slots[first + 1].Available = st.SecondAvailable;
        // The index is read again because the rules may just have moved it. The second slot's mode
        // is not written here: RdGrpA1Click does that for the slot clicked.
        SetModeFromIndex(Slots[first].Header, firstGroup.ItemIndex());
    };
    if (k == 0 || k == 1 || k == 2) channel(TChannel::A, AMomentary, RdGrpA1, RdGrpA2, A2Group, A2Test, 1);
    if (k == 0 || k == 3 || k == 4) channel(TChannel::B, BMomentary, RdGrpB1, RdGrpB2, B2Group, B2Test, 3);

    for (int s : {1, 2, 5, 3, 4}) ShowSlotMenuRows(s);

    if (k == 1) {
        const bool sw = Slots[1].Header.SwitchFunction == 1;
        (sw ? A1Schalt : A1Servo).SetChecked(true);
        (sw ? A1Servo : A1Schalt).SetChecked(false);
    }
    if (k >= 1 && k <= kSlotCount) {
        // Only a change of the bytes makes the summary anew: a click on an
        // option costs the same for 1 KiB and 16 MiB.
        const int height = SlotPaint(k)->Canvas().Height;
        // The version is part of the test because bytes can change while address and size stay the
        // same.
        if (PicturesShown && !WaveSummaries[k].Describes(SlotData[k], SlotData[k].Version(), height)) {
            WaveSummaries[k] = SummariseWaveform(SlotData[k], height);
            // SummariseWaveform leaves Version at 0. Without this stamp the summary would not
            // match a later version, and DrawPicture would walk the image again.
            WaveSummaries[k].Version = SlotData[k].Version();
        }
        DrawWaveform(k);
    }
    // A2 and B2 are drawn grey while out of use: a change of that by another
    // slot's options repaints them too.
    if (k != 2 && Slots[2].Available != wasAvailable[0]) DrawWaveform(2);
    if (k != 4 && Slots[4].Available != wasAvailable[1]) DrawWaveform(4);
    ShowSlotCaptions();
    ShowSlotTimes();
    ShowMemoryUsage();
    if (k == 1 && SteuerMem.Checked()) UpdateServoSliders();
}

void TMainForm::ShowSlotOptions(int k) {
    TOptionHandlersOff off(*this);
    const bool switchControl = SteuerSchalt.Checked();
    if (k == 1 || k == 2 || k == 5) {
        RdGrpA1.SetItemIndex(ModeIndexOf(Slots[1].Header));
        RdGrpA2.SetItemIndex(ModeIndexOf(Slots[2].Header));
        RdGrpA3.SetItemIndex(ModeIndexOf(Slots[5].Header));
        // A channel has one pair of rate buttons, so slot k's rate is the one shown. An
        // ApplySlotOptions that follows gives it to the whole channel: with k = 2 and Rate8k 1,
        // slots 1, 2 and 5 all end up with 1.
        SetRate(A16kHz, A8kHz, Slots[k].Header.Rate8k);
        if (k == 1) AMomentary.SetChecked(MomentaryBoxChecked(Slots[1].Header, switchControl));
    } else if (k == 3 || k == 4) {
        RdGrpB1.SetItemIndex(ModeIndexOf(Slots[3].Header));
        RdGrpB2.SetItemIndex(ModeIndexOf(Slots[4].Header));
        SetRate(B16kHz, B8kHz, Slots[k].Header.Rate8k);
        if (k == 3) BMomentary.SetChecked(MomentaryBoxChecked(Slots[3].Header, switchControl));
    }
    AMomentary.SetEnabled(MomentaryBoxEnabled(switchControl));
    BMomentary.SetEnabled(MomentaryBoxEnabled(switchControl));
}

void TMainForm::AMomentaryClick(TObject* Sender) {
    // Held over both calls below, since each ends in ShowMemoryUsage and could show the notice.
    TMemoryNoticeOnce once(*this);
    const int t = TagOf(Sender);
    // Each call redraws its own slot, so the second slot of the pair goes first and the clicked
    // one follows: tag 1 applies 2, then 1.
    if (t == 1) ApplySlotOptions(2);
    if (t == 3) ApplySlotOptions(4);
    ApplySlotOptions(t);
}

void TMainForm::A16kHzClick(TObject*) { ApplySlotOptions(0); }

void TMainForm::RdGrpA1Click(TObject* Sender) {
    const int k = TagOf(Sender);
    TRadioGroup* group = ModeGroup(k);
    if (!group) return;
    // The record must take the click first: ShowSlotOptions sets the groups from the records and
    // would put the old mode back.
    SetModeFromIndex(Slots[k].Header, group->ItemIndex());
    ShowSlotOptions(k);
    ApplySlotOptions(k);
}

// The page follows the control mode and is set by ShowSlotCaptions, so a change asked for here is
// refused.
void TMainForm::PageControl1Changing(TObject*, bool& AllowChange) { AllowChange = false; }

}  // namespace kx
