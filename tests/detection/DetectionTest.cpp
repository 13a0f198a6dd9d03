/*
 * Drives the main form over pseudo-terminals, simulator processes and a fake device tree, and
 * checks what a scan lists, what choosing a COM item sends and enables, and how the window reacts
 * when a port is busy, unplugged or hung up. A test first gives the form a table of port numbers
 * and device paths; showing the form already scans it, and SetPorts swaps the table for the next
 * scan or open. A click on a COM item returns only after the detection has ended, so results are
 * checked straight after it, while events during the wait come from timers or a second thread.
 * Open messages collect in app.Messages, which outlives a form, so tests that build several forms
 * and count messages clear it in between.
 */
#include "FormFixture.h"
#include "HeldByChild.h"
#include "PtyPair.h"

#include "app/Settings.h"
#include "link/Commands.h"
#include "model/GaugeBudget.h"
#include "support/FakeDeviceTree.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kx::test {
namespace {

using DetectionTest = FormFixture;

int CountByte(const std::vector<std::uint8_t>& bytes, std::uint8_t b) {
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), b));
}

TEST_F(DetectionTest, ScanListsThePortsThatOpenWithTheirTags) {
    PtyPair a, b;
    // Three ports are offered but COM5 has a path that cannot be opened, so it is left out without
    // a gap: COM3 gets 3 and COM7 gets 4. The second number of each pair is the item's index in
    // the COM menu, where the ports begin at index 3.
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
    // The pairs are kept alive to the end of the test, because a scan lists a port only while its
    // terminal can still be opened.
    std::vector<std::unique_ptr<PtyPair>> ptys;
    std::vector<std::pair<int, std::string>> ports;
    for (int p = 1; p <= 10; ++p) {
        ptys.push_back(std::make_unique<PtyPair>());
        ports.emplace_back(p * 20, ptys.back()->SlavePath());
    }
    std::vector<std::string> progress;
    // The form starts with an empty table, and the status hook is set before the real one is
    // given, so the recorded texts belong to the single ScanPorts call below.
    ShowForm({});
    form->Status.OnViewChange = [&](TComponent&, TChange) { progress.push_back(form->Status.PanelText(0)); };
    SetPorts(ports);
    form->ScanPorts();
    auto items = ComItems();
    ASSERT_EQ(items.size(), 8u);
    // Ports 20, 40 and so on up to 200 all open, but the list ends with the eighth: 8 * 20 = 160,
    // at menu index 3 + 7 = 10.
    EXPECT_EQ(items.front(), (std::pair<std::string, int>{"COM20", 3}));
    EXPECT_EQ(items.back(), (std::pair<std::string, int>{"COM160", 10}));
    // Progress in percent of 256 for each port looked at: port 20 shows 7,
    // port 160 shows 62, and the scan never reaches port 180.
    const std::string prefix = form->Suche2.Caption();
    EXPECT_NE(std::find(progress.begin(), progress.end(), prefix + "(7%)"), progress.end());
    EXPECT_NE(std::find(progress.begin(), progress.end(), prefix + "(62%)"), progress.end());
    EXPECT_EQ(std::find(progress.begin(), progress.end(), prefix + "(69%)"), progress.end());
    EXPECT_EQ(progress.back(), form->Ok1.Caption());
}

TEST_F(DetectionTest, AdaptersAreNamedAndAPortThisUserMayNotOpenIsGreyed) {
    FakeDeviceTree tree;
    tree.Line("/dev/ttyUSB0").Properties = FtdiProperties();
    // A port that exists but is refused for lack of rights stays in the list, disabled, with the
    // system's reason and the advice in its hint. That differs from a path that does not exist,
    // which is dropped from the menu.
    tree.Line("/dev/ttyUSB1").AccessError = EACCES;
    tree.Line("/dev/ttyUSB1").AccessAdvice = "only root may open /dev/ttyUSB1; a udev rule can give it a group";
    tree.Line("/dev/ttyS3").UartType = 0;  // no chip: not listed
    deviceTree = &tree;
    ShowForm({});
    unsetenv(kPortsEnvVar);  // the built-in table, seen through the fake tree
    form->ScanPorts();
    // The numbers come from the built-in table: ttyUSB0 is COM1 and ttyUSB1 is COM2.
    ASSERT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM1", 3}, {"COM2", 4}}));
    EXPECT_TRUE(ComItem(1)->Enabled());
    EXPECT_EQ(ComItem(1)->Hint(), "/dev/ttyUSB0 FTDI FT232R USB UART (A50285BI) "
                                  "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    EXPECT_FALSE(ComItem(2)->Enabled());
    EXPECT_EQ(ComItem(2)->Hint(), "/dev/ttyUSB1: " + std::string(std::strerror(EACCES)) + " (only root may open /dev/ttyUSB1; a udev rule can give it a group)");
    EXPECT_FALSE(form->Serial1->Active());
    EXPECT_EQ(form->Status.PanelText(0), form->Ok1.Caption());
}

TEST_F(DetectionTest, TheAdapterInUseIsFollowedByItsByIdName) {
    PtyPair a, b;
    FakeDeviceTree tree;
    const std::string idA = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A-if00-port0";
    tree.Line(a.SlavePath()).Properties = FtdiProperties("A");
    tree.Line(b.SlavePath()).Properties = FtdiProperties("B");
    deviceTree = &tree;
    ShowForm({{3, a.SlavePath()}, {4, b.SlavePath()}});
    ASSERT_NE(ComItem(3), nullptr);
    // Ticking the item marks the port as in use without running a detection, and the scan then
    // opens the ticked port and notes its by-id name. Unlike a click, this binds no number to the
    // adapter, so it comes back below as COM6 and not as COM3.
    ComItem(3)->SetChecked(true);  // the port in use
    form->ScanPorts();
    ASSERT_TRUE(form->Serial1->Active());
    EXPECT_EQ(form->SelectedPortId, idA);

    // Unplugged: the menu no longer offers it.
    tree.Nodes.erase(a.SlavePath());
    // Closed by hand, so that an active port after the scan could only mean that the scan had
    // opened one.
    form->Serial1->SetActive(false);
    form->ScanPorts();
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM4", 3}}));
    EXPECT_TRUE(CheckedItems().empty());
    EXPECT_FALSE(form->Serial1->Active()) << "another adapter is not opened in its place";

    // Plugged in again, under another number: offered again, as the port in use.
    tree.Line(a.SlavePath()).Properties = FtdiProperties("A");
    SetPorts({{4, b.SlavePath()}, {6, a.SlavePath()}});
    form->ScanPorts();
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM4", 3}, {"COM6", 4}}));
    // The tick follows the by-id name kept in SelectedPortId and not the number: the adapter was
    // COM3 when it was chosen and is COM6 now, yet it is ticked and opened again.
    EXPECT_EQ(CheckedItems(), std::vector<std::string>{"COM6"});
    EXPECT_TRUE(form->Serial1->Active());
    EXPECT_EQ(form->Serial1->Port(), 6);

    // Another adapter that takes its old number is not taken for it.
    tree.Nodes.erase(a.SlavePath());
    form->Serial1->SetActive(false);
    // Number 6 now leads to adapter B. Both the number and an openable device match, but the by-id
    // name does not, so nothing is ticked or opened.
    SetPorts({{6, b.SlavePath()}});
    form->ScanPorts();
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM6", 3}}));
    EXPECT_TRUE(CheckedItems().empty());
    EXPECT_FALSE(form->Serial1->Active());
}

// Chosen by the user, the number stays with the adapter: replugged onto the
// node of another number, it is still offered and opened under its own, in
// this run and in the next (the settings remember it).
TEST_F(DetectionTest, AChosenNumberStaysWithItsAdapterAcrossAReplugAndRuns) {
    PtyPair a, b, other;
    FakeDeviceTree tree;
    const std::string idA = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A-if00-port0";
    tree.Line(a.SlavePath()).Properties = FtdiProperties("A");
    tree.Line(b.SlavePath()).Properties = FtdiProperties("B");
    deviceTree = &tree;
    // A path in the test's own directory at which no device is ever made; it stands for a node
    // that vanished with the adapter.
    const std::string gone = dir.File("ttyUSB0-gone");
    ShowForm({{3, a.SlavePath()}, {4, b.SlavePath()}});
    ASSERT_NE(ComItem(3), nullptr);
    // No module answers on this terminal, so the detection fails. The number is bound to the
    // adapter all the same: binding depends on the user's choice and on the by-id name, not on a
    // module being found.
    ComItem(3)->Click();
    EXPECT_EQ(form->PortBindings, (std::map<int, std::string>{{3, idA}}));

    // Back on the node that COM5 names: still COM3.
    form->Serial1->SetActive(false);
    SetPorts({{3, gone}, {4, b.SlavePath()}, {5, a.SlavePath()}});
    form->ScanPorts();
    // The table reaches adapter A only through number 5, but the binding renames that entry to
    // COM3. The adapter is listed once, so there is no COM5.
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM3", 3}, {"COM4", 4}}));
    // rfind with start position 0 can match only at the beginning, which makes this a test for a
    // prefix. The hint may go on with the adapter's name after the device path.
    EXPECT_EQ(ComItem(3)->Hint().rfind(a.SlavePath(), 0), 0u) << ComItem(3)->Hint();
    ComItem(3)->Click();
    EXPECT_TRUE(form->Serial1->Active());
    EXPECT_EQ(form->Serial1->DevicePath(), a.SlavePath());

    // Another adapter on the old node takes the number the bound one left.
    tree.Line(other.SlavePath()).Properties = FtdiProperties("C");
    // The table gives node 3 to adapter C and node 5 to adapter A, but A is bound to 3. The two
    // trade numbers, so neither adapter hides the other: COM3 opens A and COM5 opens C.
    SetPorts({{3, other.SlavePath()}, {4, b.SlavePath()}, {5, a.SlavePath()}});
    form->ScanPorts();
    EXPECT_EQ(ComItem(3)->Hint().rfind(a.SlavePath(), 0), 0u) << ComItem(3)->Hint();
    ASSERT_NE(ComItem(5), nullptr);
    EXPECT_EQ(ComItem(5)->Hint().rfind(other.SlavePath(), 0), 0u) << ComItem(5)->Hint();

    // A command run meanwhile bound a number of its own: the window's close
    // leaves it.
    const std::string idOther = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_D-if00-port0";
    // This writes to the settings file behind the form's back; the open form knows only its
    // binding of number 3. Saving at close therefore has to merge with the file, since writing the
    // form's own map over it would lose number 9.
    ASSERT_TRUE(BindPortInSettings(dir.File(kSettingsFileName), 9, idOther));
    form->FormClose();
    EXPECT_EQ(ReadSettings(dir.File(kSettingsFileName)).PortBindings,
              (std::map<int, std::string>{{3, idA}, {9, idOther}}));
    app.Messages.clear();
    SetPorts({{3, gone}, {4, b.SlavePath()}, {5, a.SlavePath()}});
    // A new form takes the bindings from the settings file. Number 3 names a missing path in this
    // table, so COM3 can appear only through the remembered by-id name.
    ShowForm({{3, gone}, {4, b.SlavePath()}, {5, a.SlavePath()}});
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM3", 3}, {"COM4", 4}}));
    ComItem(3)->Click();
    EXPECT_EQ(form->Serial1->DevicePath(), a.SlavePath());

    // A port without a by-id name (a built-in one) binds nothing: choosing
    // one under the number lets go of the adapter bound to it.
    tree.Line(a.SlavePath()).Properties.clear();
    SetPorts({{3, a.SlavePath()}, {4, b.SlavePath()}});
    form->ScanPorts();
    ASSERT_NE(ComItem(3), nullptr);
    ComItem(3)->Click();
    // Only the binding of the chosen number goes. Number 9, which this form read from the
    // settings, is untouched.
    EXPECT_EQ(form->PortBindings, (std::map<int, std::string>{{9, idOther}}));
}

TEST_F(DetectionTest, AMalformedTableIsSaidInTheStatusBar) {
    ShowForm({});
    // The second entry has no equals sign and so no device path; the status bar quotes that entry,
    // so the user can find it in the table.
    setenv(kPortsEnvVar, "3=/dev/pts/4,COM7", 1);
    form->ScanPorts();
    EXPECT_TRUE(ComItems().empty());
    EXPECT_NE(form->Status.PanelText(0).find("\"COM7\""), std::string::npos) << form->Status.PanelText(0);
}

TEST_F(DetectionTest, ChoosingAPortDetectsTheModule) {
    TempDir traceDir;
    TSimProcess sim({"--trace", traceDir.File("trace")});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    PtyPair other;
    // The simulator is put on the second port, so a detection that took the first listed port
    // instead of the clicked one would reach the silent terminal and fail.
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
    EXPECT_FALSE(form->TimeoutFlag) << "the module's text ended the wait, not the time";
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
    // The whole traffic of a successful detection is two bytes, in this order: first the identify
    // request, then the firmware query. Any further command sent by the detection would make the
    // comparison fail.
    EXPECT_EQ(received, (std::vector<std::uint8_t>{ModuleIdentify(), FirmwareQuery()})) << Hex(received);

    // A rescan lists the port again, checked, and reopens it without a
    // new detection.
    form->ScanPorts();
    EXPECT_EQ(CheckedItems(), std::vector<std::string>{"COM7"});
    EXPECT_EQ(ComItems().size(), 2u);
    EXPECT_EQ(ComItem(7)->Hint(), sim.DevicePath()) << "the port in use is not busy for its own program";
    EXPECT_EQ(form->SelectedPort, 7);
    EXPECT_TRUE(form->Serial1->Active());
    EXPECT_EQ(form->Serial1->Port(), 7);
    sim.Stop();  // its trace is complete once it has ended
    received = ReceivedBytes(ReadTrace(traceDir.File("trace")));
    // The count covers the first detection and the rescan together, so one identify byte proves
    // that reopening the port asked nothing.
    EXPECT_EQ(CountByte(received, ModuleIdentify()), 1) << Hex(received);
    EXPECT_TRUE(form->DownLoad.Enabled()) << "a scan does not change what is enabled";
}

TEST_F(DetectionTest, IdentifyRepliesAndTheMemorySizeTaken) {
    // The last three numbers are what the form must hold after the click. For a refused reply they
    // are the values it had before, 1048576 and 4096, and known is false: had the reply been
    // taken, the 262144 it carries would show up here.
    struct Row {
        const char* memory;
        const char* block;
        bool found;
        std::int32_t reported, blockSize, moduleMemory;
        bool known = true;
    };
    const Row rows[] = {
        {"1048576", "4096", true, 1048576, 4096, 1048576},
        {"65536", "4096", true, 65536, 4096, 65536},
        {"2097152", "4096", true, 2097152, 4096, 2097152},
        {"16777216", "4096", true, 16777216, 4096, 16777216},  // the most the commands address
        // Not a module: nothing taken, nothing enabled.
        {"262144", "0", false, 1048576, 4096, 1048576, false},
        {"262144", "100", false, 1048576, 4096, 1048576, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.memory) + "/" + r.block);
        TSimProcess sim({"--memory", r.memory, "--block", r.block});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        ShowForm({{3, sim.DevicePath()}});
        ComItem(3)->Click();
        EXPECT_EQ(form->Status.PanelText(0), (r.found ? form->Modul2 : form->Modul1).Caption());
        EXPECT_EQ(app.Messages.size(), r.found ? 0u : 1u);
        EXPECT_EQ(form->DownLoad.Enabled(), r.found);
        EXPECT_EQ(form->ReportedMemorySize, r.reported);
        EXPECT_EQ(form->BlockSize, r.blockSize);
        EXPECT_EQ(form->ModuleMemorySize, r.moduleMemory);
        EXPECT_EQ(form->ModuleMemoryKnown, r.known);
        // The form is destroyed while its simulator still runs, since the simulator ends only with
        // this pass of the loop. The messages belong to the application and would otherwise be
        // counted again in the next row.
        form.reset();
        app.Messages.clear();
    }
}

TEST_F(DetectionTest, AReplyLeftFromBeforeIsNotTakenForTheIdentifyAnswer) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ShowForm({{3, pty.SlavePath()}});
    // The port is opened by hand and DetectModule is called directly, because the stale reply has
    // to be waiting on an already open port before the detection begins.
    form->ConfigureForModule(3);
    form->Serial1->SetActive(true);
    ASSERT_TRUE(form->Serial1->Active());
    // A slow module's reply to an earlier identify comes in before this one
    // is sent.
    const auto stale = EncodeIdentify(IdentifyReply{65536, 4096});
    pty.Send(std::string(stale.begin(), stale.end()));
    // Bytes written to the terminal do not arrive at once. The loop gives them up to 400 * 5 ms,
    // two seconds, and the assertion after it makes sure that the complete old reply is waiting;
    // otherwise the test would prove nothing.
    for (int i = 0; i < 400 && form->Serial1->RxWaiting() < kIdentifyReplySize; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(form->Serial1->RxWaiting(), kIdentifyReplySize);
    // DetectModule blocks until it is answered, so the module is played from a second thread. It
    // replies only after it has read the identify byte, so the good reply cannot be mistaken for
    // an early one. The sizes tell the two apart: 65536 is the stale reply, 1048576 the right one.
    std::thread module([&] {
        if (pty.Receive(1, 5000) != std::string(1, char(kModuleIdentify))) return;
        const auto reply = EncodeIdentify(IdentifyReply{1048576, 4096});
        pty.Send(std::string(reply.begin(), reply.end()));
    });
    EXPECT_TRUE(form->DetectModule());
    module.join();
    EXPECT_EQ(form->ReportedMemorySize, 1048576);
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
        // The item starts in the opposite state to the one expected, so the check passes only if
        // the detection itself sets it: on for firmware V1.11, off when no text came.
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
    // With slots 1 and 3 momentary, a successful detection enables A1Test and B1Test but must
    // leave A2Test and B2Test off. Without the flags it enables all four, as the test of a chosen
    // port shows.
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
    // Enabled beforehand to show that a failed detection leaves it alone; a module that is found
    // but has no firmware text turns it off.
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
    // The byte has been waiting in the terminal since the detection. It proves that the module was
    // really asked, and that the failure was not one of opening the port.
    EXPECT_EQ(silent.Receive(1, 500), std::string(1, static_cast<char>(ModuleIdentify())));
}

TEST_F(DetectionTest, APortThatNoLongerOpensSaysWhyAndIsScannedAgain) {
    auto gone = std::make_unique<PtyPair>();
    PtyPair stays;
    const std::string missing = dir.File("ttyGone");
    ShowForm({{3, gone->SlavePath()}, {4, stays.SlavePath()}});
    TMenuItem* item = ComItem(3);
    ASSERT_NE(item, nullptr);
    // Only the table changes here, with no scan, so the menu still offers COM3 and the click runs
    // into the missing path. That click also scans again and drops COM3, so the item pointer is
    // not used after it.
    SetPorts({{3, missing}, {4, stays.SlavePath()}});  // the adapter of COM3 was unplugged
    item->Click();
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM4", 3}}));
    const std::string why = "COM3: No such file or directory";
    // The failed open is followed by a scan, which would normally leave its own closing text in
    // the status bar; the reason has to outlast it.
    EXPECT_EQ(form->Status.PanelText(0), why);
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, why);
    EXPECT_EQ(app.Messages[0].Type, TMsgDlgType::mtError);
}

TEST_F(DetectionTest, ABusyPortIsSaidWhenChosen) {
    PtyPair held;
    ShowForm({{3, held.SlavePath()}});
    // Taken after the form's scan, so the port was free when listed and is found busy only when
    // chosen. An flock lock belongs to the open file and not to the process, so this second open
    // in the same process conflicts just as another program's would.
    int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ASSERT_NE(ComItem(3), nullptr);
    ComItem(3)->Click();
    ::close(holder);
    EXPECT_FALSE(form->Serial1->Active());
    EXPECT_EQ(form->Status.PanelText(0), "COM3: " + std::string(std::strerror(EBUSY)));
    // The reason, not "Module not found!": no module was looked for.
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, "COM3: " + std::string(std::strerror(EBUSY)));
    EXPECT_EQ(held.Receive(1, 200), "") << "nothing was sent on the other program's line";
}

// Open in a program that claims nothing: its name is in the hint and in the
// message when the port is chosen.
TEST_F(DetectionTest, APortOpenInAnotherProgramIsSaidWithItsName) {
    PtyPair held;
    THeldByChild other(held.SlavePath());
    // The child must really have the port open before the form is shown, because the hint checked
    // below was written by the form's first scan.
    ASSERT_TRUE(other.Holds(held.SlavePath()));
    ShowForm({{3, held.SlavePath()}});
    ASSERT_NE(ComItem(3), nullptr);
    // With process 4321 this reads "Device or resource busy: held by sleep (PID 4321)". The hint
    // puts the device path in front of it and the message puts the COM number there. A busy port
    // stays in the menu, so that the user can learn who holds it.
    const std::string busy =
        std::string(std::strerror(EBUSY)) + ": held by sleep (PID " + std::to_string(other.Pid()) + ")";
    EXPECT_EQ(ComItem(3)->Hint(), held.SlavePath() + ": " + busy);
    ComItem(3)->Click();
    EXPECT_FALSE(form->Serial1->Active());
    ASSERT_EQ(app.Messages.size(), 1u);
    EXPECT_EQ(app.Messages[0].Text, "COM3: " + busy);
}

TEST_F(DetectionTest, AutoScanToggle) {
    ShowForm({});
    const bool before = form->Autosuchen1.Checked();
    form->Autosuchen1.Click();
    EXPECT_EQ(form->Autosuchen1.Checked(), !before);
    // Scanning by hand stays possible in both states; the automatic scan does not replace it.
    EXPECT_TRUE(form->Neusuchen1.Enabled());
    form->Autosuchen1.Click();
    EXPECT_EQ(form->Autosuchen1.Checked(), before);
    EXPECT_TRUE(form->Neusuchen1.Enabled());
}

TEST_F(DetectionTest, DeviceChangeWithoutAPortScansOnlyWhenAutomatic) {
    PtyPair late;
    ShowForm({});
    SetPorts({{2, late.SlavePath()}});
    // The same new port is offered to both device changes, so the setting alone decides whether
    // the menu picks it up.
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
    // Reopening must keep the receive handler; without it the port would be open but the form
    // would not be told of incoming bytes.
    EXPECT_TRUE(form->Serial1->OnRxData);
}

TEST_F(DetectionTest, DeviceChangeAfterTheModuleWentAway) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    PtyPair other;
    ShowForm({{3, sim.DevicePath()}, {4, other.SlavePath()}});
    ComItem(3)->Click();
    ASSERT_TRUE(form->DownLoad.Enabled());
    // The simulator keeps running and only its table entry leads nowhere, so the same module can
    // be brought back further down.
    SetPorts({{3, dir.File("ttyGone")}, {4, other.SlavePath()}});
    form->FormDeviceChange();
    EXPECT_FALSE(form->Serial1->Active());
    EXPECT_FALSE(form->Serial1->OnRxData);
    EXPECT_FALSE(form->Serial1->OnMessage);
    // Everything that needs a port is off, as at start.
    for (TButton* b : {&form->AUpload, &form->BUpload, &form->DownLoad, &form->A1Test, &form->A2Test, &form->B1Test,
                       &form->B2Test, &form->A3Test})
        EXPECT_FALSE(b->Enabled()) << b->Name;
    for (TMenuItem* m : {&form->POUpload, &form->Upload1, &form->Upload2, &form->Upload3, &form->Upload4,
                         &form->MIUploadall, &form->MIDownload})
        EXPECT_FALSE(m->Enabled()) << m->Name;
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM4", 3}}));
    // The scan's "Ok." does not hide that the port went away.
    EXPECT_EQ(form->Status.PanelText(0), "COM3 went away (No such file or directory)");
    // Losing an idle port is reported in the status bar alone, with no message to dismiss, unlike
    // a port that fails when the user chooses it.
    EXPECT_TRUE(app.Messages.empty());

    // Choosing a port again attaches the handlers again.
    SetPorts({{3, sim.DevicePath()}, {4, other.SlavePath()}});
    form->ScanPorts();
    ComItem(3)->Click();
    EXPECT_TRUE(form->Serial1->OnRxData);
    EXPECT_EQ(form->Status.PanelText(0), form->Modul2.Caption());
    EXPECT_TRUE(form->A3Test.Enabled());
}

TEST_F(DetectionTest, AHangUpWhileIdleIsReportedAndDisablesWhatNeedsThePort) {
    auto sim = std::make_unique<TSimProcess>();
    ASSERT_TRUE(sim->Started()) << sim->Error();
    ShowForm({{3, sim->DevicePath()}});
    ComItem(3)->Click();
    ASSERT_TRUE(form->DownLoad.Enabled());
    sim->Stop();  // the module's cable is pulled
    // The hang-up is noticed while the event loop runs, so the loop is run until PortGone is set,
    // for at most five seconds.
    ASSERT_TRUE(app.RunUntil([&] { return form->PortGone; }, 5000));
    EXPECT_EQ(form->Status.PanelText(0), "COM3 went away (the device hung up)");
    EXPECT_FALSE(form->Serial1->Active());
    EXPECT_FALSE(form->DownLoad.Enabled());
    EXPECT_FALSE(form->AUpload.Enabled());
    EXPECT_FALSE(form->MIUploadall.Enabled());
    EXPECT_TRUE(CheckedItems().empty());
    // A hang-up closes the port and clears the tick but starts no scan, so the item remains. A
    // device change with the path gone does scan, and drops the item.
    EXPECT_EQ(ComItem(3)->Caption(), "COM3") << "still listed until a scan";
}

// Closing the window while the module's answer is awaited outside a
// transfer (a detection, a test command): the wait ends on its own within
// seconds, so the window closes once it is over, without a question, and
// the port is never freed under the wait. The status bar says why the
// window is still there. The same for the close button and for Quit.
TEST_F(DetectionTest, ClosingDuringADetectionClosesOnceItIsOver) {
    struct Way {
        const char* name;
        std::function<void(TMainForm&, std::vector<bool>&)> close;
    };
    const Way ways[] = {
        {"close button",
         [](TMainForm& f, std::vector<bool>& canClose) {
             bool c = true;
             f.FormCloseQuery(c);
             canClose.push_back(c);
             if (c) f.Close();  // as the window's close event does
         }},
        {"Quit", [](TMainForm& f, std::vector<bool>&) { f.MIQuit.Click(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TempDir traceDir;
        // An old firmware: the detection waits its whole firmware time-out.
        TSimProcess sim({"--no-firmware", "--trace", traceDir.File("trace")});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        ShowForm({{3, sim.DevicePath()}});
        bool ended = false;
        form->OnTerminate = [&](int) { ended = true; };
        std::vector<bool> canClose;
        std::string statusWhileWaiting;
        // The two identifiers live outside the handlers because each handler stops its own timer
        // by it. The close is asked for at 500 ms and the status is read 200 ms later, both inside
        // the firmware wait, whose event loop is what lets the timers run.
        TimerId ask = 0, look = 0;
        ask = app.StartTimer(500, [&] {
            app.StopTimer(ask);
            way.close(*form, canClose);
            look = app.StartTimer(200, [&] {
                app.StopTimer(look);
                statusWhileWaiting = form->Status.PanelText(0);
            });
        });
        ComItem(3)->Click();
        // Should the detection end early, a timer could still be pending, and its handler refers
        // to variables of this pass of the loop.
        app.StopTimer(ask);
        app.StopTimer(look);
        // Only the close button goes through FormCloseQuery here and records an answer; for Quit
        // the list stays empty.
        if (std::string(way.name) == "close button") {
            EXPECT_EQ(canClose, std::vector<bool>{false}) << "the port stays while its answer is awaited";
        }
        EXPECT_FALSE(form->Closed()) << "not from inside the detection";
        EXPECT_EQ(form->FirmwareText, "Nicht erkannt! (Erst ab V1.11)") << "the detection ran to its end";
        EXPECT_EQ(statusWhileWaiting, "Closing once the module has answered...");
        // The click has returned, so the detection is over, but the postponed close still needs
        // the event loop to run before it takes place.
        app.RunUntil([&] { return form->Closed(); }, 2000);
        EXPECT_TRUE(form->Closed());
        EXPECT_TRUE(ended);
        EXPECT_TRUE(app.Messages.empty()) << "nothing to ask: no transfer was cut";
        sim.Stop();  // its trace is complete once it has ended
        const auto received = ReceivedBytes(ReadTrace(traceDir.File("trace")));
        const auto stop = StopAll();
        // This guards the iterator arithmetic below: with at least two bytes plus the stop
        // sequence, both ranges lie inside the trace and do not overlap.
        ASSERT_GE(received.size(), 2 + stop.size()) << Hex(received);
        EXPECT_EQ(std::vector<std::uint8_t>(received.begin(), received.begin() + 2),
                  (std::vector<std::uint8_t>{ModuleIdentify(), FirmwareQuery()}));
        EXPECT_EQ(std::vector<std::uint8_t>(received.end() - std::ptrdiff_t(stop.size()), received.end()),
                  std::vector<std::uint8_t>(stop.begin(), stop.end()))
            << "the close's stop-all follows the detection";
        form.reset();
        app.Messages.clear();
    }
}

// The memory bar is measured against the module just found: a 52 kB
// project on a 32 KiB module is over at once, not after the next change.
TEST_F(DetectionTest, TheGaugeFollowsASmallerModuleAtOnce) {
    TSimProcess sim({"--memory", "32768"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    ShowForm({{3, sim.DevicePath()}});
    SampleHeader& h = form->Slots[1].Header;
    // The slot holds 53247 data bytes and a closing zero, 53248 in all. That is about 5 percent of
    // 1048576 but 162 percent of 32768, so the gauge reads 5 before the detection and is held at
    // 100 after it.
    h.Phase1Len = 53247;
    h.TotalLen = 53248;
    form->SlotData[1].assign(53247, 0x40);
    form->SlotData[1].push_back(0x00);
    // The header and data were written directly, so the gauge is brought up to date here. No such
    // call follows the detection below, which has to refresh the gauge itself.
    form->ApplySlotOptions(1);
    ASSERT_EQ(form->Gauge.Progress(), 5) << "of the 1 MiB assumed before a module is known";
    app.Messages.clear();

    ComItem(3)->Click();
    ASSERT_EQ(form->Status.PanelText(0), form->Modul2.Caption());
    EXPECT_EQ(form->ModuleMemorySize, 32768);
    EXPECT_EQ(form->Gauge.Progress(), 100);
    EXPECT_EQ(form->Gauge.ForeColor(), kGaugeRed);
    // 53248 bytes fill exactly 13 blocks of 4096. The end byte starts a fourteenth, and 14 * 4 kB
    // gives the 56 shown.
    EXPECT_EQ(form->ProgGroup.Caption(), "     Memory usage: 56kB");  // 53248 bytes and the end byte
}

TEST_F(DetectionTest, DeviceChangeDuringALockedTransferWaitsForTheUnlock) {
    PtyPair late;
    ShowForm({});
    form->Autosuchen1.SetChecked(true);
    SetPorts({{2, late.SlavePath()}});
    form->LockWindow();
    // A scan now would disturb the locked window, so the event is kept and not dropped:
    // UnlockWindow alone, with no second device change, makes COM2 appear.
    form->FormDeviceChange();
    EXPECT_TRUE(ComItems().empty());
    EXPECT_FALSE(form->MCOM.Enabled()) << "the transfer's lock holds";
    form->UnlockWindow();
    EXPECT_EQ(ComItems(), (std::vector<std::pair<std::string, int>>{{"COM2", 3}}));
}

}  // namespace
}  // namespace kx::test
