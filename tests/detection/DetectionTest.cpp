#include "FormFixture.h"
#include "PtyPair.h"

#include "link/Commands.h"

#include <algorithm>

namespace kx::test {
namespace {

using DetectionTest = FormFixture;

int CountByte(const std::vector<std::uint8_t>& bytes, std::uint8_t b) {
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), b));
}

TEST_F(DetectionTest, ScanListsThePortsThatOpenWithTheirTags) {
    PtyPair a, b;
    ShowForm({{3, a.SlavePath()}, {5, "/nonexistent/tty5"}, {7, b.SlavePath()}});
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM3", 3}, {"COM7", 4}}));
    EXPECT_EQ(form->Status.PanelText(0), form->Ok1.Caption());
    EXPECT_TRUE(CheckedItems().empty());
    EXPECT_FALSE(form->Serial1->Active()) << "no port is open after start-up";
    EXPECT_TRUE(form->MCOM.Enabled()) << "the window is unlocked again";
    EXPECT_EQ(app.Cursor(), TCursor::crDefault);
    for (int i = 3; i < form->MCOM.Count(); ++i) {
        EXPECT_TRUE(form->MCOM.Items(i)->Enabled());
        EXPECT_TRUE(form->MCOM.Items(i)->OnClick);
    }
    // Each item's hint names the device behind its number.
    EXPECT_EQ(form->MCOM.Items(3)->Hint(), a.SlavePath());
    EXPECT_EQ(form->MCOM.Items(4)->Hint(), b.SlavePath());
}

TEST_F(DetectionTest, ScanStopsAfterEightPorts) {
    std::vector<std::unique_ptr<PtyPair>> ptys;
    std::vector<std::pair<int, std::string>> ports;
    for (int p = 1; p <= 10; ++p) {
        ptys.push_back(std::make_unique<PtyPair>());
        ports.emplace_back(p * 20, ptys.back()->SlavePath());
    }
    std::vector<std::string> progress;
    ShowForm({});
    form->Status.OnViewChange = [&](TComponent&, TChange) { progress.push_back(form->Status.PanelText(0)); };
    SetPorts(ports);
    form->ScanPorts();
    auto items = ComItems();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items.front(), (std::pair<std::string, int>{"COM20", 3}));
    EXPECT_EQ(items.back(), (std::pair<std::string, int>{"COM160", 10}));
    // Progress in percent of 256: port 1 shows 0, port 160 shows 62, and
    // the scan never reaches port 180.
    const std::string prefix = form->Suche2.Caption();
    EXPECT_NE(std::find(progress.begin(), progress.end(), prefix + "(0%)"), progress.end());
    EXPECT_NE(std::find(progress.begin(), progress.end(), prefix + "(62%)"), progress.end());
    EXPECT_EQ(std::find(progress.begin(), progress.end(), prefix + "(69%)"), progress.end());
    EXPECT_EQ(progress.back(), form->Ok1.Caption());
}

TEST_F(DetectionTest, ChoosingAPortDetectsTheModule) {
    TTempDir traceDir;
    TSimProcess sim({"--trace", traceDir.File("trace")});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    PtyPair other;
    ShowForm({{3, other.SlavePath()}, {7, sim.DevicePath()}});
    ASSERT_NE(ComItem(7), nullptr);
    ComItem(7)->Click();

    EXPECT_TRUE(form->Serial1->Active());
    EXPECT_EQ(form->Serial1->Port(), 7);
    EXPECT_EQ(CheckedItems(), std::vector<std::string>{"COM7"});
    EXPECT_EQ(form->Status.PanelText(0), form->Modul2.Caption());
    EXPECT_EQ(form->ReportedMemorySize, 1048576);
    EXPECT_EQ(form->BlockSize, 4096);
    EXPECT_EQ(form->FirmwareText, "KX+ Sim V1.20");
    EXPECT_TRUE(form->SwitchControlAvailable);
    EXPECT_TRUE(form->SteuerSchalt.Enabled());
    EXPECT_EQ(form->RxStoreMode, 1);
    for (TButton* b : {&form->AUpload, &form->BUpload, &form->DownLoad, &form->A1Test, &form->A2Test, &form->A3Test,
                       &form->B1Test, &form->B2Test})
        EXPECT_TRUE(b->Enabled()) << b->Name;
    for (TMenuItem* m : {&form->POUpload, &form->Upload1, &form->Upload2, &form->Upload3, &form->Upload4,
                         &form->MIUploadall, &form->MIDownload})
        EXPECT_TRUE(m->Enabled()) << m->Name;
    EXPECT_TRUE(app.Messages.empty());

    auto received = ReceivedBytes(ReadTrace(traceDir.File("trace")));
    EXPECT_EQ(received, (std::vector<std::uint8_t>{ModuleIdentify(), FirmwareQuery()})) << Hex(received);

    // A rescan lists the port again, checked, and reopens it without a
    // new detection.
    form->ScanPorts();
    EXPECT_EQ(CheckedItems(), std::vector<std::string>{"COM7"});
    EXPECT_EQ(ComItems().size(), 2u);
    EXPECT_EQ(form->SelectedPort, 7);
    EXPECT_TRUE(form->Serial1->Active());
    EXPECT_EQ(form->Serial1->Port(), 7);
    app.RunFor(100);
    received = ReceivedBytes(ReadTrace(traceDir.File("trace")));
    EXPECT_EQ(CountByte(received, ModuleIdentify()), 1) << Hex(received);
    EXPECT_TRUE(form->DownLoad.Enabled()) << "a scan does not change what is enabled";
}

TEST_F(DetectionTest, IdentifyRepliesAndTheMemorySizeTaken) {
    struct Row {
        const char* memory;
        const char* block;
        std::int32_t reported, blockSize, moduleMemory;
        bool known = true;
    };
    const Row rows[] = {
        {"1048576", "4096", 1048576, 4096, 1048576},
        {"65536", "4096", 65536, 4096, 65536},
        {"262144", "0", 262144, 0, 1048576, false},  // a block size of 0 is kept, the size is not taken
        {"2097152", "4096", 2097152, 4096, 2097152},
        {"16777216", "4096", 16777216, 4096, 16777216},    // the most the commands address
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.memory) + "/" + r.block);
        TSimProcess sim({"--memory", r.memory, "--block", r.block});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        ShowForm({{3, sim.DevicePath()}});
        ComItem(3)->Click();
        EXPECT_EQ(form->Status.PanelText(0), form->Modul2.Caption());
        EXPECT_EQ(form->ReportedMemorySize, r.reported);
        EXPECT_EQ(form->BlockSize, r.blockSize);
        EXPECT_EQ(form->ModuleMemorySize, r.moduleMemory);
        EXPECT_EQ(form->ModuleMemoryKnown, r.known);
        form.reset();
    }
}

TEST_F(DetectionTest, FirmwareTexts) {
    struct Row {
        std::vector<std::string> simArgs;
        std::string text;
        bool switchControl;
    };
    const std::vector<Row> rows = {
        {{"--firmware", "V1.11"}, "V1.11", true},
        {{"--no-firmware"}, "Nicht erkannt! (Erst ab V1.11)", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        TSimProcess sim(r.simArgs);
        ASSERT_TRUE(sim.Started()) << sim.Error();
        ShowForm({{3, sim.DevicePath()}});
        form->SteuerSchalt.SetEnabled(!r.switchControl);
        ComItem(3)->Click();
        EXPECT_EQ(form->FirmwareText, r.text);
        EXPECT_EQ(form->SwitchControlAvailable, r.switchControl);
        EXPECT_EQ(form->SteuerSchalt.Enabled(), r.switchControl);
        form.reset();
    }
}

TEST_F(DetectionTest, MomentarySlotsKeepTheirNeighbourTestDisabled) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    ShowForm({{3, sim.DevicePath()}});
    form->Slots[1].Header.Momentary = 1;
    form->Slots[3].Header.Momentary = 1;
    form->A2Test.SetEnabled(false);
    form->B2Test.SetEnabled(false);
    ComItem(3)->Click();
    EXPECT_TRUE(form->A1Test.Enabled());
    EXPECT_FALSE(form->A2Test.Enabled());
    EXPECT_TRUE(form->B1Test.Enabled());
    EXPECT_FALSE(form->B2Test.Enabled());
}

TEST_F(DetectionTest, NoModuleAnswering) {
    PtyPair silent;
    ShowForm({{3, silent.SlavePath()}});
    form->SteuerSchalt.SetEnabled(true);
    ComItem(3)->Click();
    EXPECT_EQ(form->Status.PanelText(0), form->Modul1.Caption());
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, form->Modul1.Caption());
    EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtError);
    EXPECT_TRUE(form->Serial1->Active()) << "the port stays open";
    EXPECT_EQ(CheckedItems(), std::vector<std::string>{"COM3"});
    EXPECT_FALSE(form->DownLoad.Enabled());
    EXPECT_TRUE(form->SteuerSchalt.Enabled()) << "step 9 is not done";
    EXPECT_EQ(silent.Receive(1, 500), std::string(1, static_cast<char>(ModuleIdentify())));
}

TEST_F(DetectionTest, APortThatNoLongerOpensIsScannedAgain) {
    auto gone = std::make_unique<PtyPair>();
    PtyPair stays;
    ShowForm({{3, gone->SlavePath()}, {4, stays.SlavePath()}});
    TMenuItem* item = ComItem(3);
    ASSERT_NE(item, nullptr);
    SetPorts({{4, stays.SlavePath()}});  // the adapter of COM3 was unplugged
    item->Click();
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM4", 3}}));
    EXPECT_EQ(form->Status.PanelText(0), form->Ok1.Caption());
    EXPECT_TRUE(app.Messages.empty());
}

TEST_F(DetectionTest, AutoScanToggle) {
    ShowForm({});
    const bool before = form->Autosuchen1.Checked();
    form->Autosuchen1.Click();
    EXPECT_EQ(form->Autosuchen1.Checked(), !before);
    EXPECT_EQ(form->Neusuchen1.Enabled(), before);
    form->Autosuchen1.Click();
    EXPECT_EQ(form->Autosuchen1.Checked(), before);
    EXPECT_EQ(form->Neusuchen1.Enabled(), !before);
}

TEST_F(DetectionTest, DeviceChangeWithoutAPortScansOnlyWhenAutomatic) {
    PtyPair late;
    ShowForm({});
    SetPorts({{2, late.SlavePath()}});
    form->Autosuchen1.SetChecked(false);
    form->FormDeviceChange();
    EXPECT_TRUE(ComItems().empty());
    form->Autosuchen1.SetChecked(true);
    form->FormDeviceChange();
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM2", 3}}));
}

TEST_F(DetectionTest, DeviceChangeReopensThePortInUse) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    ShowForm({{3, sim.DevicePath()}});
    ComItem(3)->Click();
    ASSERT_TRUE(form->DownLoad.Enabled());
    form->FormDeviceChange();
    EXPECT_TRUE(form->Serial1->Active());
    EXPECT_TRUE(form->DownLoad.Enabled());
    EXPECT_TRUE(form->Serial1->OnRxData);
}

TEST_F(DetectionTest, DeviceChangeAfterTheModuleWentAway) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    PtyPair other;
    ShowForm({{3, sim.DevicePath()}, {4, other.SlavePath()}});
    ComItem(3)->Click();
    ASSERT_TRUE(form->DownLoad.Enabled());
    SetPorts({{4, other.SlavePath()}});
    form->FormDeviceChange();
    EXPECT_FALSE(form->Serial1->OnRxData);
    EXPECT_FALSE(form->Serial1->OnMessage);
    for (TButton* b : {&form->AUpload, &form->BUpload, &form->DownLoad, &form->A1Test, &form->A2Test, &form->B1Test,
                       &form->B2Test})
        EXPECT_FALSE(b->Enabled()) << b->Name;
    for (TMenuItem* m : {&form->POUpload, &form->Upload1, &form->Upload2, &form->Upload3, &form->MIUploadall,
                         &form->MIDownload})
        EXPECT_FALSE(m->Enabled()) << m->Name;
    EXPECT_TRUE(form->A3Test.Enabled());
    EXPECT_TRUE(form->Upload4.Enabled());
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM4", 3}}));

    // Choosing a port again attaches the handlers again.
    SetPorts({{3, sim.DevicePath()}, {4, other.SlavePath()}});
    form->ScanPorts();
    ComItem(3)->Click();
    EXPECT_TRUE(form->Serial1->OnRxData);
    EXPECT_EQ(form->Status.PanelText(0), form->Modul2.Caption());
}

TEST_F(DetectionTest, DeviceChangeDuringALockedTransferWaitsForTheUnlock) {
    PtyPair late;
    ShowForm({});
    form->Autosuchen1.SetChecked(true);
    SetPorts({{2, late.SlavePath()}});
    form->LockWindow();
    form->FormDeviceChange();
    EXPECT_TRUE(ComItems().empty());
    EXPECT_FALSE(form->MCOM.Enabled()) << "the transfer's lock holds";
    form->UnlockWindow();
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM2", 3}}));
}

}  // namespace
}  // namespace kx::test
