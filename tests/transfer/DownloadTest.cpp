// DownLoadClick against kxvaze-sim: the bytes on the line, the records
// afterwards, and the faults.
#include "TransferFixture.h"
#include "files/ProjectFile.h"

#include <algorithm>
#include <fstream>

namespace kx::test {
namespace {

std::string HeaderLine(int code, int page, int length, int flags) {
    const auto h = SlotHeader(code, page, length, std::uint16_t(flags));
    return "RX " + Hex(Bytes(h.begin(), h.end()));
}

TEST_F(TransferTest, DownloadSmallSlotByteForByte) {
    StartSim();
    OpenForm();
    form->A1Servo.SetChecked(true);
    Fill(1, 0);
    form->SlotData[1] = {0x10, 0x20, 0x30, 0x00};
    form->Slots[1].Header.Phase1Len = 3;
    form->Slots[1].Header.TotalLen = 4;
    for (int k = 2; k <= 5; ++k) Clear(k);
    form->ServoCurve[0] = 127;
    std::vector<int> gauge;
    form->Gauge.OnViewChange = [&](TComponent&, TChange) {
        if (form->ProgGroup.Caption() == form->Fort1.Caption()) gauge.push_back(form->Gauge.Progress());
    };

    form->DownLoadClick(&form->DownLoad);

    EXPECT_TRUE(app.Messages.empty()) << MessageTexts().front();
    ExpectEndState();
    ASSERT_FALSE(gauge.empty());
    EXPECT_EQ(gauge.back(), 100);
    EXPECT_EQ(gauge[1], 50);  // 4 of the 8 bytes of the progress total
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(form->Slots[k].Changed, 0) << k;
    EXPECT_EQ(form->Slots[4].Header.StartPage, 0x30);
    const std::vector<std::string> want = {
        "RX 50 00 00 00 00 00 04 00 00 2A", "TX 06", "RX 7F 20 30 00", "TX 06",
        "RX 50 01 00 10 00 00 00 00 00 2A", "TX 06", "RX 00", "TX 06",
        "RX 50 02 00 20 00 00 00 00 00 2A", "TX 06", "RX 00", "TX 06",
        "RX 50 03 00 30 00 00 00 00 00 2A", "TX 06", "RX 00", "TX 06",
        "RX 50 04 00 40 00 00 00 00 00 2A", "TX 06", "RX 00", "TX 06",
    };
    EXPECT_EQ(StopSimAndTrace(), want);
}

// A project from elsewhere whose records hold Loop bytes of 2 and 255: the
// mode groups show "3 phases loop" and the download sends that mode (03),
// as for a record the window made itself.
TEST_F(TransferTest, DownloadSendsTheModeShownForForeignLoopBytes) {
    StartSim();
    OpenForm();
    std::array<Bytes, kSlotCount> images;
    std::array<ProjectSlot, kSlotCount> slots{};
    const std::uint8_t loops[kSlotCount] = {2, 255, 1, 0, 2};
    for (int k = 1; k <= kSlotCount; ++k) {
        Bytes& image = images[std::size_t(k - 1)];
        image.assign(50, std::uint8_t(0x30 + k));
        image.push_back(0x00);
        SampleHeader& h = slots[std::size_t(k - 1)].Header;
        h.Phase1Len = 50;
        h.TotalLen = 51;
        h.Loop = loops[k - 1];
        slots[std::size_t(k - 1)].Image = image;
    }
    const std::string path = dir.File("foreign.KXP");
    WriteBytes(path, EncodeProjectFile(slots, Bytes(4096, 127)));
    app.FileAnswers.push_back(path);
    form->Projektladen1Click(&form->Projektladen1);
    ASSERT_TRUE(ErrorTexts().empty()) << ErrorTexts().front();
    const int shown[kSlotCount] = {2, 2, 1, 0, 2};
    for (int k = 1; k <= kSlotCount; ++k) EXPECT_EQ(form->ModeGroup(k)->ItemIndex(), shown[k - 1]) << k;

    form->DownLoadClick(nullptr);
    ASSERT_TRUE(ErrorTexts().empty()) << ErrorTexts().front();
    std::vector<std::string> headers;
    for (const auto& line : StopSimAndTrace())
        if (line.rfind("RX 50 ", 0) == 0) headers.push_back(line);
    const int flags[kSlotCount] = {0x03, 0x03, 0x01, 0x00, 0x03};
    ASSERT_EQ(headers.size(), std::size_t(kSlotCount));
    for (int k = 1; k <= kSlotCount; ++k)
        EXPECT_EQ(headers[std::size_t(k - 1)], HeaderLine(k - 1, (k - 1) * 0x10, 51, flags[k - 1])) << k;
}

TEST_F(TransferTest, DownloadPlacesSlotsByBlockSize) {
    StartSim();
    OpenForm();
    // TotalLen 1 (no audio), 4095, 4096, 4097
    Fill(1, 0);
    Fill(2, 4094);
    Fill(3, 4095);
    Fill(4, 4096);
    Clear(5);
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty());
    const int pages[] = {0, 0x00, 0x10, 0x20, 0x40, 0x60};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(form->Slots[k].Header.StartPage, pages[k]) << k;
    const auto trace = StopSimAndTrace();
    EXPECT_EQ(trace[0], HeaderLine(0, 0, 1, 0));
    EXPECT_EQ(trace[1], "TX 06");
    EXPECT_EQ(trace[2], "RX 00");  // no audio: DataEnd at once
    EXPECT_NE(std::find(trace.begin(), trace.end(), HeaderLine(4, 0x60, 0, 0)), trace.end());
}

TEST_F(TransferTest, DownloadEndByteClosingABlockThenEmptyTail) {
    StartSim();
    OpenForm();
    Fill(2, 255, 0x02);  // end byte is the 256th byte
    const std::uint8_t sum = 0xFE;
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty()) << MessageTexts().front();
    EXPECT_EQ(form->Slots[2].Changed, 0);
    const auto trace = StopSimAndTrace();
    const auto at = std::find(trace.begin(), trace.end(), HeaderLine(1, 0x10, 256, 0));
    ASSERT_NE(at, trace.end());
    ASSERT_GT(trace.end() - at, 5);
    EXPECT_EQ(at[2].size(), 2u + 256 * 3);  // one full block
    EXPECT_EQ(at[3], "TX " + Hex({sum}));
    EXPECT_EQ(at[4], "TX 06");              // the answer to the empty tail
    EXPECT_EQ(at[5], HeaderLine(2, 0x20, 0, 0));
}

TEST_F(TransferTest, DownloadServoBytesAndTwoBlockSum) {
    StartSim();
    OpenForm();
    Fill(1, 699, 0x05);
    form->ServoCurve[0] = 0;
    form->ServoCurve[1] = 127;
    form->ServoCurve[2] = 255;
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty()) << MessageTexts().front();  // both block sums matched
    const auto trace = StopSimAndTrace();
    ASSERT_GE(trace.size(), 7u);
    const auto rx = ReceivedBytes(ReadTrace(TracePath()));
    ASSERT_GT(rx.size(), 10u + 700);
    EXPECT_EQ(rx[10 + 0], 2);
    EXPECT_EQ(rx[10 + 256], 127);
    EXPECT_EQ(rx[10 + 512], 252);
    EXPECT_EQ(rx[10 + 1], 0x05);
    // sum after block 2: 2 + 255*5 + 127 + 255*5 = 2679 -> 0x77
    EXPECT_EQ(trace[5], "TX 77");
}

TEST_F(TransferTest, DownloadOnePhaseSlotStopsAtA255) {
    StartSim();
    OpenForm();
    Fill(3, 300, 0x40);
    form->SlotData[3].Edit()[260] = 0xFF;
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->Slots[3].Header.TotalLen, 301);  // not cut
    const auto trace = StopSimAndTrace();
    const auto at = std::find(trace.begin(), trace.end(), HeaderLine(2, 0x20, 301, 0));
    ASSERT_NE(at, trace.end());
    // a block of 256, its sum, then the 4 bytes collected since and DataEnd
    EXPECT_EQ(at[4], "RX 40 40 40 40 00");
    EXPECT_EQ(at[5], "TX 06");
}

TEST_F(TransferTest, DownloadSwitchPositionsOnlyInSwitchControl) {
    StartSim();
    OpenForm();
    form->A3SrvTrkBr1.SetPosition(-125);
    form->A3SrvTrkBr2.SetPosition(0);
    form->A3SrvTrkBr3.SetPosition(125);
    form->DownLoadClick(nullptr);
    form->SteuerSchalt.SetChecked(true);
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty());
    const auto trace = StopSimAndTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "RX 61 02 62 7F 63 FC 70"), 1);
    EXPECT_EQ(trace.back(), "TX 06");
}

TEST_F(TransferTest, DownloadCutAtTheMemoryLimitInB1) {
    StartSim({"--memory", "16384"});
    OpenForm();
    form->ModuleMemorySize = 16384;
    form->SteuerSchalt.SetChecked(true);
    form->A1Schalt.SetChecked(true);
    Fill(1, 1000);
    Fill(2, 1000);
    FillPhases(3, 5000, 2000, 3000);
    form->Slots[3].Header.Rate8k = 1;
    form->Slots[3].Header.SwitchControl = 1;
    Fill(4, 100);
    Fill(5, 100);
    for (int k = 1; k <= kSlotCount; ++k)
        for (TSlotMenuRow row : kRowsOnTheSound) form->SlotMenuItem(k, row)->SetEnabled(true);
    form->DownLoadClick(nullptr);

    // one error; the budget's own notes (information) may follow while the
    // later slots are still full
    std::vector<std::string> errors;
    for (const auto& m : app.Messages)
        if (m.Type == TMsgDlgType::mtError) errors.push_back(m.Text);
    EXPECT_EQ(errors, std::vector<std::string>{form->Flash1.Caption()});
    ExpectEndState(form->Flash1.Caption());
    const SampleHeader& b1 = form->Slots[3].Header;
    EXPECT_EQ(b1.Phase1Len, 8191);  // offsets 8192..16382 hold data
    EXPECT_EQ(b1.TotalLen, 8192);
    EXPECT_EQ(b1.ThreePhases, 0);
    EXPECT_EQ(form->SlotData[3][8191], 0x00);
    EXPECT_EQ(form->Slots[3].Changed, 0);
    EXPECT_EQ(form->Slots[4].Header.TotalLen, 0);
    EXPECT_EQ(form->Slots[5].Header.TotalLen, 0);
    // The slots cleared have nothing left to save or clear; B1 keeps what fitted.
    for (TSlotMenuRow row : kRowsOnTheSound) {
        EXPECT_TRUE(form->SlotMenuItem(3, row)->Enabled()) << int(row);
        EXPECT_FALSE(form->SlotMenuItem(4, row)->Enabled()) << int(row);
        EXPECT_FALSE(form->SlotMenuItem(5, row)->Enabled()) << int(row);
    }
    const auto trace = StopSimAndTrace();
    // the second header: loop and 8 kHz only
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], HeaderLine(2, 0x20, 8192, 0x05));
    for (const auto& line : trace) EXPECT_EQ(line.find("RX 61"), std::string::npos);
}

// An empty slot that would begin where the memory ends loses nothing: it is
// not sent (its page lies outside the memory, where a module may wrap
// round to slot A1), and the download ends well.
TEST_F(TransferTest, DownloadEmptySlotPastTheMemoryEndIsNotSent) {
    StartSim({"--memory", "16384"});
    OpenForm();
    form->ModuleMemorySize = 16384;
    for (int k = 1; k <= 4; ++k) Fill(k, 100);
    Clear(5);
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty());
    ExpectEndState();
    EXPECT_EQ(form->Slots[5].Header.TotalLen, 0);
    EXPECT_EQ(form->Slots[5].Changed, 0);
    const auto trace = StopSimAndTrace();
    const std::vector<std::string> tail(trace.end() - 4, trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{HeaderLine(3, 0x30, 101, 0), "TX 06",
                                              "RX " + Hex(Bytes(100, 0x40)) + " 00", "TX 06"}));
}

// The same place with data: the slot and those after it are cleared, and
// the window says that data was lost.
TEST_F(TransferTest, DownloadSlotWithDataPastTheMemoryEndIsClearedAndSaidSo) {
    StartSim({"--memory", "16384"});
    OpenForm();
    form->ModuleMemorySize = 16384;
    form->SteuerSchalt.SetChecked(true);
    for (int k = 1; k <= 4; ++k) Fill(k, 100);
    Fill(5, 10);
    form->DownLoadClick(nullptr);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{form->Flash1.Caption()});
    ExpectEndState(form->Flash1.Caption());
    EXPECT_EQ(form->Slots[5].Header.TotalLen, 0);
    EXPECT_EQ(form->Slots[4].Header.TotalLen, 101);
    const auto trace = StopSimAndTrace();
    for (const auto& line : trace) {
        EXPECT_EQ(line.rfind("RX 50 04", 0), std::string::npos) << line;  // no header for A3
        EXPECT_EQ(line.find("RX 61"), std::string::npos) << line;        // no positions after a loss
    }
}

// An empty slot cut on the memory's last byte clears the slots after it:
// when they hold data, that is a loss the window reports.
TEST_F(TransferTest, DownloadEmptySlotCutBeforeSlotsWithDataSaysSo) {
    StartSim({"--memory", "12545"});
    OpenForm();
    form->ModuleMemorySize = 12545;  // the last byte is 12544, the first of page 0x31
    form->BlockSize = 256;
    Fill(1, 12542);                  // 12543 bytes: A2 begins on the last byte
    Clear(2);
    Clear(3);
    Fill(4, 10);
    Clear(5);
    form->DownLoadClick(nullptr);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{form->Flash1.Caption()});
    ExpectEndState(form->Flash1.Caption());
    EXPECT_EQ(form->Slots[2].Header.TotalLen, 1);  // cut there, as the memory end cuts
    EXPECT_EQ(form->Slots[4].Header.TotalLen, 0);
}

// What a cut takes from the window is no longer in the project file: the
// title says so, Undo brings it back; a download that sends every slot
// whole leaves the project as saved.
TEST_F(TransferTest, ADownloadThatCutsSlotsIsAStepOfItsOwn) {
    StartSim({"--memory", "16384"});
    OpenForm();
    form->ModuleMemorySize = 16384;
    form->BlockSize = 256;
    const std::string base = "KX+Vaze - Download tool for KX+";
    const std::string project = dir.File("show.KXP");
    const struct {
        const char* name;
        int b1;  // B1's audio bytes; the rest hold 100 each
        bool cut;
    } cases[] = {{"all fit", 100, false}, {"B1 cut", 16000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k : {1, 2, 4, 5}) Fill(k, 100);
        Fill(3, c.b1);
        form->SteuerSchalt.SetChecked(true);  // A3 is sent
        app.FileAnswers.assign(1, project);
        form->Projektspeichern1.Click();
        ASSERT_FALSE(form->UnsavedChanges());
        const Bytes b2 = form->SlotData[4];
        app.Messages.clear();
        form->DownLoad.Click();
        EXPECT_EQ(!ErrorTexts().empty(), c.cut);
        EXPECT_EQ(form->UnsavedChanges(), c.cut);
        EXPECT_EQ(form->Caption(), std::string("show.KXP") + (c.cut ? "*" : "") + " - " + base);
        if (!c.cut) continue;
        ASSERT_EQ(form->Slots[4].Header.TotalLen, 0) << "B2 cleared after the cut";
        form->MIUndo.Click();
        EXPECT_EQ(form->Slots[3].Header.Phase1Len, c.b1);
        EXPECT_EQ(form->Slots[4].Header.TotalLen, 101);
        EXPECT_EQ(form->SlotData[4], b2);
        EXPECT_FALSE(form->UnsavedChanges());
    }
}

TEST_F(TransferTest, DownloadNeverReadsPastTheSlotBuffer) {
    StartSim();
    OpenForm();
    Fill(2, 500);
    form->SlotData[2].resize(300);  // lengths say 501, the buffer holds 300 and no end byte
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->Slots[5].Changed, 0);
}

// Faults: the right message, the window unlocked, nothing lost, and the
// next detection and download succeed.
TEST_F(TransferTest, DownloadModuleStopsAnswering) {
    StartSim({"--stop-after", "1"});
    OpenForm();
    Fill(1, 1000, 0x33);
    const Bytes before = form->SlotData[1];
    form->DownLoadClick(nullptr);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{form->Zeit2.Caption()});
    ExpectEndState(form->Zeit2.Caption());
    EXPECT_EQ(form->SlotData[1], before);
    EXPECT_EQ(form->Slots[1].Changed, 1);
    app.Messages.clear();
    ASSERT_TRUE(Detect());
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->Slots[1].Changed, 0);
}

TEST_F(TransferTest, DownloadWrongSum) {
    StartSim({"--wrong-sum-at", "2", "--idle-reset-ms", "300"});
    OpenForm();
    Fill(1, 1000, 0x33);
    const Bytes before = form->SlotData[1];
    form->DownLoadClick(nullptr);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{form->CRC1.Caption()});
    ExpectEndState(form->CRC1.Caption());
    EXPECT_EQ(form->SlotData[1], before);
    EXPECT_EQ(form->Slots[1].Changed, 1);
    EXPECT_EQ(form->Slots[2].Changed, 1);
    // the module gives up the broken slot once the line is quiet
    app.RunFor(500);
    app.Messages.clear();
    ASSERT_TRUE(Detect());
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty());
}

TEST_F(TransferTest, DownloadHangUpHalfway) {
    StartSim({"--hang-up-at", "2"}, true);
    OpenForm();
    Fill(1, 2000, 0x33);
    const Bytes before = form->SlotData[1];
    const long long start = TApplication::NowMs();
    form->DownLoadClick(nullptr);
    // At once, not after the reply's time-out.
    EXPECT_LT(TApplication::NowMs() - start, 4000);
    const std::string gone = "COM1 went away (the device hung up)";
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{gone});
    ExpectEndState(gone);
    EXPECT_FALSE(form->Serial1->Active());
    for (TButton* b : {&form->DownLoad, &form->AUpload, &form->BUpload, &form->A1Test, &form->A3Test})
        EXPECT_FALSE(b->Enabled()) << b->Name;
    EXPECT_FALSE(form->MIUploadall.Enabled());
    EXPECT_EQ(form->SlotData[1], before);
    ASSERT_FALSE(sim->NextLine(3000).empty());  // plugged in again
    app.Messages.clear();
    ASSERT_TRUE(Detect());
    form->DownLoadClick(nullptr);
    EXPECT_TRUE(app.Messages.empty());
    EXPECT_EQ(form->Slots[1].Changed, 0);
}

// Closing the window while a download runs: asked first; stopping ends
// the slot between two blocks with the module's closing byte, and only then
// does the close send its stop-all command.
TEST_F(TransferTest, ClosingDuringADownloadStopsBetweenBlocks) {
    StartSim({"--paced"});
    OpenForm();
    Fill(1, 20000, 0x40);
    bool ended = false;
    form->OnTerminate = [&](int) { ended = true; };
    std::vector<bool> canClose;
    app.MessageAnswers = {1, 0};  // first "No", then "Yes"
    // Each asks once, whatever the download's pace.
    TimerId no = 0, yes = 0;
    no = app.StartTimer(400, [&] {
        app.StopTimer(no);
        bool c = true;
        form->FormCloseQuery(c);
        canClose.push_back(c);
    });
    yes = app.StartTimer(900, [&] {
        app.StopTimer(yes);
        bool c = true;
        form->FormCloseQuery(c);
        canClose.push_back(c);
    });
    form->DownLoadClick(nullptr);
    app.StopTimer(no);
    app.StopTimer(yes);
    EXPECT_EQ(canClose, (std::vector<bool>{false, false}));
    ASSERT_EQ(app.Messages.size(), 2u);
    EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtConfirmation);
    EXPECT_TRUE(ended) << "the window closes once the download has stopped";
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(form->Slots[1].Changed, 1);

    const Bytes rx = Received();
    const auto stop = StopAll();
    ASSERT_GT(rx.size(), 10u + 6u);
    // Header, whole blocks only, the closing byte, then stop-all.
    const std::size_t data = rx.size() - 10 - 1 - stop.size();
    EXPECT_EQ(data % 256, 0u) << data << " data bytes";
    EXPECT_LT(data, 20000u) << "the download went on to the end";
    EXPECT_GE(data, 256u);
    EXPECT_EQ(rx[rx.size() - 1 - stop.size()], DataEnd());
    EXPECT_EQ(Bytes(rx.end() - std::ptrdiff_t(stop.size()), rx.end()), Bytes(stop.begin(), stop.end()));
}

TEST_F(TransferTest, ClosingWithoutATransferNeedsNoQuestion) {
    StartSim();
    OpenForm();
    bool c = false;
    form->FormCloseQuery(c);
    EXPECT_TRUE(c);
    EXPECT_TRUE(app.Messages.empty());
}

}  // namespace
}  // namespace kx::test
