/*
 * Checks how the main window turns the contents of its slots into the memory caption, the gauge,
 * the labels and the over-the-limit message, and what clearing a slot resets. Fill writes a slot's
 * header and data directly, without the controls noticing, so a test then calls the Show methods
 * itself or clicks a control, which refreshes the display on its own. Messages to the user collect
 * in app.Messages, which the fixture empties once the form is shown, so each test counts from
 * zero. Slots are numbered from 1 in the order A1, A2, B1, B2, A3, and the budget adds them up in
 * that order.
 */
#include "FormFixture.h"
#include "model/GaugeBudget.h"

namespace kx::test {
namespace {

using SlotsMemory = FormTest;

TEST_F(SlotsMemory, StartShowsAnEmptyBudget) {
    EXPECT_EQ(form->ProgGroup.Caption(), "     Memory usage: 0kB");
    EXPECT_EQ(form->Gauge.Progress(), 0);
    EXPECT_EQ(form->Gauge.ForeColor(), kGaugeGreen);
    for (int k = 1; k <= kSlotCount; ++k) {
        EXPECT_EQ(form->TimeLabel(k)->Caption(), "  Time:     0ms") << k;
        EXPECT_EQ(form->SizeLabel(k)->Caption(), "  Size:     0B") << k;
    }
}

TEST_F(SlotsMemory, BudgetCaptionGaugeAndLabels) {
    Fill(1, 4000);
    Fill(3, 15625);
    form->ShowMemoryUsage();
    form->ShowSlotTimes();
    // A1's block, the block the empty A2 takes, and B1's four: where B1 ends.
    EXPECT_EQ(form->ProgGroup.Caption(), "     Memory usage: 24kB");
    EXPECT_EQ(form->Gauge.Progress(), 2);  // 24576 of 1 MiB is 2.3 %
    EXPECT_EQ(form->A1Size.Caption(), "  Size:     4000B");
    // The labels count the audio without its end byte. 15625 bytes are one second, and 15625 /
    // 1024 = 15.26 is shown as 15,3kB, while the 4000 of A1 stay in bytes.
    EXPECT_EQ(form->B1Time.Caption(), "  Time:     1000ms");
    EXPECT_EQ(form->B1Size.Caption(), "  Size:     15,3kB");
    EXPECT_TRUE(app.Messages.empty());
}

TEST_F(SlotsMemory, OverTheLimitTellsTheUserEveryTime) {
    form->ModuleMemorySize = 8192;
    Fill(1, 4094);
    Fill(2, 4094);  // its end byte on the memory's last byte but one
    form->ShowMemoryUsage();
    EXPECT_EQ(form->ProgGroup.Caption(), "     Memory usage: 8kB");
    EXPECT_EQ(form->Gauge.Progress(), 100);
    EXPECT_EQ(form->Gauge.ForeColor(), kGaugeRed);
    EXPECT_TRUE(app.Messages.empty());  // exactly full is not over

    // One byte in A3 also brings in the empty B1 and B2 before it, a block each: 5 * 4096 = 20480
    // against 8192.
    Fill(5, 1);
    form->ShowMemoryUsage();
    form->ShowMemoryUsage();
    ASSERT_EQ(app.Messages.size(), 2u);
    EXPECT_EQ(app.Messages[0].Text, form->Mem2.Caption());
    EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(form->Gauge.Progress(), 100);  // 250 % held at the end
}

TEST_F(SlotsMemory, ZeroBlockSizeFromAModuleDoesNotStopTheProgram) {
    form->BlockSize = 0;
    // 1000 bytes and the end byte round up to four pages, 1024 bytes. The empty slots after the
    // last filled one add nothing.
    Fill(1, 1000);
    form->ShowMemoryUsage();
    // Pages of 256 bytes, as the download then places the slots.
    EXPECT_EQ(form->ProgGroup.Caption(), "     Memory usage: 1kB");
}

TEST_F(SlotsMemory, GaugeGivenBackAfterATransferBorrowedIt) {
    form->Gauge.SetForeColor(clBtnText);
    form->Gauge.SetProgress(55);
    form->ProgGroup.SetCaption(form->Fort1.Caption());
    form->ShowMemoryUsage();
    EXPECT_EQ(form->Gauge.ForeColor(), kGaugeGreen);
    EXPECT_EQ(form->Gauge.Progress(), 0);
    EXPECT_EQ(form->ProgGroup.Caption(), "     Memory usage: 0kB");
}

// The state a clearing may change, taken so that two moments can be compared. Slots count from 1,
// so index 0 of the arrays is unused and left out of the comparison.
struct FormState {
    SampleHeader header[kSlotCount + 1];
    std::string files[kSlotCount + 1];
    bool a16, a8, amom, b16, b8, bmom;
    int modes[kSlotCount + 1];
    bool items[kSlotCount + 1][3];
    std::string captions[kSlotCount + 1];
    bool operator==(const FormState& o) const {
        for (int k = 1; k <= kSlotCount; ++k)
            if (!(header[k] == o.header[k]) || files[k] != o.files[k] || modes[k] != o.modes[k] ||
                items[k][0] != o.items[k][0] || items[k][1] != o.items[k][1] || items[k][2] != o.items[k][2] ||
                captions[k] != o.captions[k])
                return false;
        return a16 == o.a16 && a8 == o.a8 && amom == o.amom && b16 == o.b16 && b8 == o.b8 && bmom == o.bmom;
    }
};

FormState Snapshot(TMainForm& f) {
    FormState s{};
    for (int k = 1; k <= kSlotCount; ++k) {
        s.header[k] = f.Slots[k].Header;
        s.files[k] = f.Slots[k].Phase1File;
        s.modes[k] = f.ModeGroup(k)->ItemIndex();
        s.items[k][0] = f.SlotMenuItem(k, TSlotMenuRow::SavePhases)->Enabled();
        s.items[k][1] = f.SlotMenuItem(k, TSlotMenuRow::Clear)->Enabled();
        s.items[k][2] = f.SlotMenuItem(k, TSlotMenuRow::SaveSample)->Enabled();
        s.captions[k] = f.SlotGroup(k)->Caption();
    }
    s.a16 = f.A16kHz.Checked(), s.a8 = f.A8kHz.Checked(), s.amom = f.AMomentary.Checked();
    s.b16 = f.B16kHz.Checked(), s.b8 = f.B8kHz.Checked(), s.bmom = f.BMomentary.Checked();
    return s;
}

TEST_F(SlotsMemory, ClearingEmptiesTheSlotAndItsItems) {
    for (int k = 1; k <= kSlotCount; ++k) {
        Fill(k, 3000 + k);
        form->Slots[k].Phase1File = "/tmp/s" + std::to_string(k) + ".wav";
        form->Slots[k].Header.Loop = 1;
        // Fill alone does not touch the menu. After these two calls the items on the sound are
        // enabled, so finding them disabled later is the clearing's doing.
        form->ShowSlotOptions(k);
        form->ApplySlotOptions(k);
        for (TSlotMenuRow row : kRowsOnTheSound) ASSERT_TRUE(form->SlotMenuItem(k, row)->Enabled()) << k;
    }
    TMenuItem& clear = *form->SlotMenuItem(4, TSlotMenuRow::Clear);
    clear.Click();
    const SampleHeader& h = form->Slots[4].Header;
    EXPECT_EQ(h.Phase1Len, 0);
    EXPECT_EQ(h.TotalLen, 0);
    EXPECT_EQ(h.Loop, 0);
    // The buffer keeps its 3004 + 1 bytes and merely starts with 00 now, so a slot's length has to
    // come from its header, not from the buffer's size.
    EXPECT_EQ(form->SlotData[4].size(), 3005u);
    EXPECT_EQ(form->SlotData[4][0], 0x00);
    EXPECT_TRUE(form->Slots[4].Phase1File.empty());
    EXPECT_EQ(form->RdGrpB2.ItemIndex(), 0);
    for (TSlotMenuRow row : kRowsOnTheSound) EXPECT_FALSE(form->SlotMenuItem(4, row)->Enabled()) << int(row);
    EXPECT_EQ(form->B2Size.Caption(), "  Size:     0B");
    // The other slots keep their sound.
    EXPECT_EQ(form->Slots[3].Header.Phase1Len, 3003);
    EXPECT_TRUE(form->SlotMenuItem(3, TSlotMenuRow::Clear)->Enabled());
}

TEST_F(SlotsMemory, ClearingTwiceIsClearingOnce) {
    Fill(2, 5000);
    // Options are moved off their start values so that the first clearing has something to undo.
    form->Slots[2].Header.ThreePhases = 1;
    form->A8kHz.SetChecked(true);
    form->AMomentary.SetChecked(true);
    form->Clear1.Click();
    const FormState once = Snapshot(*form);
    form->Clear1.Click();
    EXPECT_TRUE(Snapshot(*form) == once);
}

TEST_F(SlotsMemory, ClearingA2ResetsChannelAButA3LeavesIt) {
    form->A8kHz.Click();
    form->AMomentary.Click();
    ASSERT_TRUE(form->A8kHz.Checked());
    ASSERT_TRUE(form->AMomentary.Checked());
    form->Clear4.Click();  // A3
    EXPECT_TRUE(form->A8kHz.Checked());
    EXPECT_TRUE(form->AMomentary.Checked());
    EXPECT_EQ(form->Slots[1].Header.Rate8k, 1);

    form->Clear1.Click();  // A2
    EXPECT_TRUE(form->A16kHz.Checked());
    EXPECT_FALSE(form->A8kHz.Checked());
    EXPECT_FALSE(form->AMomentary.Checked());
    // Slots 1, 2 and 5 are A1, A2 and A3. They share the channel's rate, so clearing A2 resets it
    // in all three.
    for (int k : {1, 2, 5}) EXPECT_EQ(form->Slots[k].Header.Rate8k, 0) << k;
    EXPECT_EQ(form->Slots[1].Header.Momentary, 0);
    EXPECT_EQ(form->Slots[2].Available, 1);
}

TEST_F(SlotsMemory, ClearingA1ResetsTheSliders) {
    Fill(1, 19 * 256);
    form->ShowSlotOptions(1);
    form->ApplySlotOptions(1);
    form->A1SrvTrkBr5.SetPosition(-60);
    form->Slots[1].ServoLoaded = 1;
    form->POClear.Click();
    EXPECT_EQ(form->A1SrvTrkBr5.Position(), 0);
    EXPECT_EQ(form->Slots[1].ServoLoaded, 0);
    // Clearing A1 also flattens the servo curve: each of the 4096 points goes to 127.
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(form->ServoCurve[i], 127) << i;
}

TEST_F(SlotsMemory, AnUnknownTagClearsSlotA1) {
    Fill(1, 100);
    Fill(2, 100);
    TMenuItem made("made");
    made.Tag = 9;
    form->POClearClick(&made);
    // Tag 9 falls back to slot 1, while slot 2 keeps its 100 bytes and the end byte.
    EXPECT_EQ(form->Slots[1].Header.TotalLen, 0);
    EXPECT_EQ(form->Slots[2].Header.TotalLen, 101);
}

// One click that refreshes the budget several times says it once; the
// next click says it again.
TEST_F(SlotsMemory, OverTheLimitIsSaidOncePerUserAction) {
    form->ModuleMemorySize = 8192;
    // 4095 bytes and the end byte fill a block exactly, so two such slots use up the 8192 and the
    // single byte in A3 goes over the limit.
    Fill(1, 4095);
    Fill(2, 4095);
    Fill(5, 1);
    form->SteuerMem.Click();  // five slots brought in step
    EXPECT_EQ(app.Messages.size(), 1u);
    form->AMomentary.Click();
    EXPECT_EQ(app.Messages.size(), 2u);
    form->A8kHz.Click();
    EXPECT_EQ(app.Messages.size(), 3u);
    for (const auto& m : app.Messages) EXPECT_EQ(m.Text, form->Mem2.Caption());
}

}  // namespace
}  // namespace kx::test
