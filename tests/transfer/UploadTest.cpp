// UploadSlot and its callers against kxvaze-sim.
#include "TransferFixture.h"
#include "files/ByteSource.h"
#include "files/ProjectFile.h"

#include <algorithm>

namespace kx::test {
namespace {

Bytes OnePhase(int audio, std::uint8_t v = 0x40) {
    Bytes b(std::size_t(audio), v);
    b.push_back(0x00);
    return b;
}

Bytes ThreePhaseImage(int p1, int p2, int p3) {
    Bytes d(std::size_t(p1), 0x11);
    d.push_back(0xFF);
    d.insert(d.end(), std::size_t(p2), 0x22);
    d.push_back(0xFF);
    d.insert(d.end(), std::size_t(p3), 0x33);
    d.push_back(0x00);
    return d;
}

// The SlotRead codes in the order the module saw them.
std::vector<int> SlotReads(const Bytes& rx) {
    std::vector<int> codes;
    for (std::size_t i = 0; i + 1 < rx.size(); ++i)
        if (rx[i] == kSlotRead && rx[i + 1] <= 4) codes.push_back(rx[++i]);
    return codes;
}

TEST_F(TransferTest, UploadOnePhaseOf300) {
    StartSim();
    Preload(1, 0x10, OnePhase(299), kFlagLoop | kFlagRate8k);
    OpenForm();
    form->UploadSlot(2);

    EXPECT_TRUE(app.Messages.empty());
    EXPECT_TRUE(form->MFile.Enabled());
    const SampleDesc_T& s = form->Slots[2];
    EXPECT_EQ(s.Header.Phase1Len, 299);
    EXPECT_EQ(s.Header.TotalLen, 300);
    EXPECT_EQ(s.Header.StartPage, 0x10);
    EXPECT_EQ(s.Changed, 0);
    EXPECT_EQ(form->SlotData[2].size(), 768u);
    EXPECT_EQ(Bytes(form->SlotData[2].begin(), form->SlotData[2].begin() + 300), OnePhase(299));
    EXPECT_EQ(form->Serial1->RxEventMode(), rxNormal);
    EXPECT_EQ(form->RxStoreMode, 0);
    const auto rx = Received();
    // SlotRead, two block requests, ReadEnd
    const Bytes tail(rx.end() - 5, rx.end());
    EXPECT_EQ(tail, (Bytes{kSlotRead, 0x01, kBlockRequest, kBlockRequest, kReadEnd}));
}

// The control mode taken from the slot's description refreshes the memory
// display; the bar is the upload's progress all the same.
TEST_F(TransferTest, UploadShowsProgressUnderItsOwnCaption) {
    StartSim();
    Preload(0, 0x10, OnePhase(1000), 0);
    OpenForm();
    std::vector<std::string> captions;  // at each block's progress
    form->Gauge.OnViewChange = [&](TComponent&, TChange) {
        if (form->TransferDepth > 0 && form->Gauge.Progress() > 0) captions.push_back(form->ProgGroup.Caption());
    };
    form->UploadSlot(1);
    EXPECT_TRUE(app.Messages.empty());
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back(), form->Fort1.Caption());
    EXPECT_EQ(form->ProgGroup.Caption(), form->Fort1.Caption()) << "left for the caller's memory display";
}

TEST_F(TransferTest, UploadThreePhasesAndSwitchControlBit) {
    StartSim();
    Preload(2, 0x20, ThreePhaseImage(10, 20, 30), kFlagLoop | kFlagThreePhases | kFlagSwitchControl);
    Preload(3, 0x30, OnePhase(5), 0);
    OpenForm();
    ASSERT_FALSE(form->SteuerSchalt.Checked());
    form->UploadSlot(3);
    EXPECT_TRUE(form->SteuerSchalt.Checked());  // bit 5 switched the window to switch control
    const SampleHeader& h = form->Slots[3].Header;
    EXPECT_EQ(h.Phase1Len, 10);
    EXPECT_EQ(h.Phase2Len, 20);
    EXPECT_EQ(h.Phase3Len, 30);
    EXPECT_EQ(h.ThreePhases, 1);
    EXPECT_EQ(h.TotalLen, 63);
    form->UploadSlot(4);  // no bit 5: back to memory control
    EXPECT_TRUE(form->SteuerMem.Checked());
    EXPECT_EQ(form->Slots[4].Header.TotalLen, 6);
    EXPECT_TRUE(app.Messages.empty());
}

TEST_F(TransferTest, UploadA1FillsServoCurveAndReadsPositions) {
    StartSim();
    Bytes image = OnePhase(699, 0x40);
    image[0] = 0x11;
    image[256] = 0x22;
    image[512] = 0x33;
    Preload(0, 0, image, kFlagSwitchControl | kFlagSwitchFunction);
    PreloadPositions(0x02, 0x7F, 0xFC);
    OpenForm();
    form->ServoCurve[3] = 99;
    std::vector<int> changes;
    form->A3SrvTrkBr2.OnChange = [&](TObject*) { changes.push_back(1); };
    form->UploadSlot(1);

    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->ServoCurve[0], 0x11);
    EXPECT_EQ(form->ServoCurve[1], 0x22);
    EXPECT_EQ(form->ServoCurve[2], 0x33);
    EXPECT_EQ(form->ServoCurve[3], 99);
    EXPECT_EQ(form->Slots[1].Header.SwitchFunction, 1);
    EXPECT_EQ(form->A3SrvTrkBr1.Position(), -125);
    EXPECT_EQ(form->A3SrvTrkBr2.Position(), 0);
    EXPECT_EQ(form->A3SrvTrkBr3.Position(), 125);
    EXPECT_EQ(form->A3SrvPrm1.Caption(), "-125%");
    EXPECT_EQ(form->A3SrvPrm3.Caption(), "125%");
    EXPECT_TRUE(changes.empty());                    // taken off while set
    EXPECT_TRUE(bool(form->A3SrvTrkBr2.OnChange));   // and put back
    const auto rx = Received();
    EXPECT_EQ(rx.back(), kPositionsRead);
    EXPECT_EQ(std::count(rx.begin(), rx.end(), 0x62), 1);  // only the preload's
}

TEST_F(TransferTest, UploadAllTakesFourOrFiveSlots) {
    StartSim();
    Preload(0, 0, OnePhase(10), 0);
    OpenForm();
    form->MIUploadallClick(&form->MIUploadall);
    EXPECT_TRUE(app.Messages.empty());
    ExpectEndState();
    EXPECT_EQ(SlotReads(ReceivedBytes(ReadTrace(TracePath()))), (std::vector<int>{0, 1, 2, 3}));

    // A1 and A2 stored under switch control keep the window there, so A3
    // is read too, and the positions after A1.
    form->Serial1->SetActive(false);
    Preload(0, 0, OnePhase(10), kFlagSwitchControl);
    Preload(1, 0x10, OnePhase(10), kFlagSwitchControl);
    form->Serial1->SetActive(true);
    form->MIUploadallClick(&form->MIUploadall);
    const auto rx = Received();
    EXPECT_EQ(SlotReads(rx), (std::vector<int>{0, 1, 2, 3, 0, 1, 4, 2, 3}));
    EXPECT_EQ(std::count(rx.begin(), rx.end(), kPositionsRead), 1);
}

// An upload that replaced slots is one step of the undo history, and
// leaves the window unsaved: the module is not a file.
TEST_F(TransferTest, AnUploadIsTakenBackByUndo) {
    StartSim();
    Preload(0, 0, OnePhase(10), 0);
    Preload(3, 0x10, OnePhase(20), kFlagRate8k);
    OpenForm();
    Fill(1, 500, 0x55);
    form->A8kHz.Click();  // an edit of the user's
    ASSERT_TRUE(form->UnsavedChanges());
    const Bytes a1 = form->SlotData[1];
    const SampleHeader a1Header = form->Slots[1].Header;

    form->Slots[4].Phase1File = dir.File("old.wav");
    form->ShowSlotCaptions();
    const std::string b2Caption = form->B2Group.Caption();
    ASSERT_NE(b2Caption.find("old.wav"), std::string::npos) << b2Caption;
    form->SlotMenuItem(4, TSlotMenuRow::Upload)->Click();  // B2 alone: no edit there, no question
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->Slots[4].Header.TotalLen, 21);
    // The caption says where the sound came from now, not the last file.
    EXPECT_EQ(form->B2Group.Caption().find("old.wav"), std::string::npos) << form->B2Group.Caption();
    EXPECT_NE(form->B2Group.Caption().find("from the module"), std::string::npos) << form->B2Group.Caption();
    EXPECT_EQ(form->MIUndo.Caption(), "Undo Upload sample B2");
    EXPECT_TRUE(form->UnsavedChanges());

    app.MessageAnswers = {1};  // Discard the edit
    form->MIUploadall.Click();
    ASSERT_TRUE(app.RunUntil([&] { return app.OpenQuestions() == 0 && !form->IdleWorkPending(); }, 10000));
    EXPECT_EQ(form->Slots[1].Header.TotalLen, 11);
    EXPECT_EQ(form->MIUndo.Caption(), "Undo Upload all samples");
    EXPECT_TRUE(form->UnsavedChanges()) << "no file holds what came back";

    form->MIUndo.Click();
    EXPECT_EQ(form->SlotData[1], a1);
    EXPECT_EQ(form->Slots[1].Header, a1Header);
    EXPECT_TRUE(form->UnsavedChanges());
    form->MIUndo.Click();
    EXPECT_EQ(form->Slots[4].Header.TotalLen, 0);
    EXPECT_EQ(form->B2Group.Caption(), b2Caption) << "undo gives the file's name back";
}

// Each upload over a slot holding an edit that no file has asks the
// unsaved-work question first, naming the slots; Cancel keeps the edit,
// Discard uploads, Save writes the project and then uploads. After any
// upload the title is marked until the project is saved.
TEST_F(TransferTest, AnUploadOverUnsavedWorkAsksFirst) {
    StartSim();
    Preload(0, 0, OnePhase(10), 0);
    Preload(1, 0x10, OnePhase(30), 0);
    Preload(2, 0x20, OnePhase(40), 0);
    OpenForm();
    const std::string base = "KX+Vaze - Download tool for KX+";
    const std::string project = dir.File("show.KXP");
    // A saved project whose B1 the user then changes.
    app.FileAnswers.push_back(project);
    form->Projektspeichern1.Click();
    ASSERT_FALSE(form->UnsavedChanges());
    const struct {
        const char* name;
        std::function<void()> upload;
        const char* question;  // nullptr: none
    } uploads[] = {
        {"Upload all samples", [&] { form->MIUploadall.Click(); },
         "Save changes to show.KXP?\nThe upload replaces B1 and B2 with what the module holds."},
        {"channel B", [&] { form->BUpload.Click(); },
         "Save changes to show.KXP?\nThe upload replaces B1 and B2 with what the module holds."},
        {"Upload sample B1", [&] { form->SlotMenuItem(3, TSlotMenuRow::Upload)->Click(); },
         "Save changes to show.KXP?\nThe upload replaces B1 with what the module holds."},
        {"Upload sample B2", [&] { form->SlotMenuItem(4, TSlotMenuRow::Upload)->Click(); },
         "Save changes to show.KXP?\nThe upload replaces B2 with what the module holds."},
        {"channel A", [&] { form->AUpload.Click(); }, nullptr},
        {"Upload sample A2", [&] { form->SlotMenuItem(2, TSlotMenuRow::Upload)->Click(); }, nullptr},
    };
    auto settle = [&] {
        ASSERT_TRUE(app.RunUntil([&] { return app.OpenQuestions() == 0 && !form->IdleWorkPending(); }, 10000));
    };
    auto edit = [&] {
        app.FileAnswers.assign(1, project);
        form->Projektspeichern1.Click();
        form->SlotMenuItem(3, TSlotMenuRow::Clear)->Click();  // Clear sample B1: only the window holds this
        form->B8kHz.Click();  // B1 and B2
        ASSERT_TRUE(form->UnsavedChanges());
        app.Messages.clear();
    };
    for (const auto& u : uploads) {
        SCOPED_TRACE(u.name);
        for (int answer : {2, 1, 0}) {  // Cancel, Discard, Save
            SCOPED_TRACE(answer);
            edit();
            const Bytes b1 = form->SlotData[3];
            const SampleHeader b1Header = form->Slots[3].Header;
            app.MessageAnswers = {answer};
            app.FileAnswers.push_back(project);  // Save's dialog
            u.upload();
            settle();
            ASSERT_EQ(app.Messages.empty(), u.question == nullptr);
            if (!u.question) {
                EXPECT_TRUE(form->UnsavedChanges()) << "the edit is still there";
                EXPECT_EQ(form->SlotData[3], b1);
                break;
            }
            const TMessageBox& q = app.Messages.front();
            EXPECT_EQ(q.Text, u.question);
            EXPECT_EQ(q.ButtonCaptions, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
            if (answer == 2) {
                EXPECT_EQ(form->SlotData[3], b1) << "Cancel keeps the edit";
                EXPECT_EQ(form->Slots[3].Header, b1Header);
                EXPECT_EQ(form->Caption(), "show.KXP* - " + base);
                continue;
            }
            if (u.name == std::string("Upload sample B2")) EXPECT_EQ(form->SlotData[3], b1) << "B1 stays";
            else EXPECT_EQ(form->Slots[3].Header.TotalLen, 41) << "uploaded";
            EXPECT_TRUE(form->UnsavedChanges()) << "the module is not a file";
            EXPECT_EQ(form->Caption(), "show.KXP* - " + base);
            if (answer == 0) {
                const LoadedProject saved = ReadProjectFile(TFileSource(project), kMaxModuleMemory);
                ASSERT_TRUE(saved.Ok());
                EXPECT_EQ(saved.Headers[2], b1Header) << "the edit was saved before the upload";
            }
            app.Messages.clear();
        }
    }
    // After a download the slots hold what the module holds; an edit of
    // channel A leaves B's slots without work to lose.
    app.FileAnswers.assign(1, project);
    form->Projektspeichern1.Click();
    form->DownLoad.Click();
    app.Messages.clear();
    form->A8kHz.Click();
    form->BUpload.Click();
    settle();
    EXPECT_TRUE(app.Messages.empty()) << (app.Messages.empty() ? "" : app.Messages.front().Text);
    // The mark stays until a save, and the close asks.
    bool canClose = true;
    app.MessageAnswers = {2};
    form->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    app.FileAnswers.push_back(project);
    form->Projektspeichern1.Click();
    EXPECT_EQ(form->Caption(), "show.KXP - " + base);
}

TEST_F(TransferTest, UploadChannelButtonsAndSlotMenu) {
    StartSim();
    OpenForm();
    form->AUploadClick(&form->BUpload);
    EXPECT_TRUE(form->BUpload.Enabled());
    form->AUploadClick(&form->AUpload);
    ExpectEndState();
    for (int tag : {4, 0, 9}) {  // outside 1..5 counts as A1
        TMenuItem item("Upload");
        item.Tag = tag;
        form->POUploadClick(&item);
    }
    ExpectEndState();
    EXPECT_EQ(SlotReads(Received()), (std::vector<int>{2, 3, 0, 1, 3, 0, 0}));
}

TEST_F(TransferTest, UploadModuleThatKeepsSendingGetsSamp2AndOneReadEnd) {
    StartSim({"--no-end-mark"});
    Bytes data(1000, 0x40);
    data.push_back(0x00);
    Preload(1, 0x10, data, 0, 10);  // claims 10 bytes, memory holds more
    OpenForm();
    Fill(2, 50, 0x55);
    const Bytes before = form->SlotData[2];
    const SampleHeader beforeHeader = form->Slots[2].Header;
    form->UploadSlot(2);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{form->Samp2.Caption()});
    EXPECT_EQ(form->SlotData[2], before);  // the old sample stays
    EXPECT_EQ(form->Slots[2].Header, beforeHeader);
    const auto rx = Received();
    EXPECT_EQ(Bytes(rx.end() - 4, rx.end()), (Bytes{kSlotRead, 1, kBlockRequest, kReadEnd}));
}

TEST_F(TransferTest, UploadNeverWritesPastTheBuffer) {
    // Length large enough to pass the corrupt-data test, blocks never ending.
    StartSim({"--no-end-mark", "--memory", "4096"});
    Bytes data(4096, 0x40);  // the whole memory, then DataEnd
    data.push_back(0x00);
    Preload(0, 0, data, 0, 0xFFFFF);
    OpenForm();
    form->ModuleMemorySize = 4096;
    form->UploadSlot(1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{form->Samp2.Caption()});
    const auto rx = Received();
    const auto read = std::find(rx.rbegin(), rx.rend(), kSlotRead).base();
    EXPECT_EQ(std::count(read, rx.end(), kBlockRequest), 16);  // 16 blocks fill 4096 bytes
    EXPECT_EQ(rx.back(), kReadEnd);
}

TEST_F(TransferTest, UploadModuleStopsAnsweringKeepsTheSlot) {
    StartSim({"--stop-after", "4"});  // the preload's three blocks and one upload frame
    Preload(1, 0x10, OnePhase(1000), 0);
    OpenForm();
    Fill(2, 50, 0x55);
    const Bytes before = form->SlotData[2];
    const SampleHeader beforeHeader = form->Slots[2].Header;
    form->POUploadClick(&form->Upload1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{form->Zeit2.Caption()});
    EXPECT_EQ(form->SlotData[2], before);
    EXPECT_EQ(form->Slots[2].Header, beforeHeader);
    EXPECT_EQ(form->Serial1->RxEventMode(), rxNormal);
    ExpectEndState(form->Zeit2.Caption());
    app.Messages.clear();
    ASSERT_TRUE(Detect());
    form->UploadSlot(2);
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->Slots[2].Header.TotalLen, 1001);
}

TEST_F(TransferTest, UploadHangUpHalfway) {
    // the preload's three blocks count first: block 5 is the upload's second
    StartSim({"--hang-up-at", "5"}, true);
    Preload(1, 0x10, OnePhase(1000), 0);
    OpenForm();
    Fill(2, 50, 0x55);
    const Bytes before = form->SlotData[2];
    form->MIUploadallClick(&form->MIUploadall);
    // The upload ends at the hang-up; the later slots are not tried.
    const std::string gone = "COM1 went away (the device hung up)";
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{gone});
    ExpectEndState(gone);
    EXPECT_EQ(form->SlotData[2], before);
    EXPECT_EQ(form->Slots[2].Header.TotalLen, 51);
    ASSERT_FALSE(sim->NextLine(3000).empty());
    app.Messages.clear();
    ASSERT_TRUE(Detect());
    form->UploadSlot(2);
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->Slots[2].Header.TotalLen, 1001);
}

}  // namespace
}  // namespace kx::test
