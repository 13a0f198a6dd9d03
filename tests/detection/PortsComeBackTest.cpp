// Ports that go and come back: the hang-up of the port in use, its return
// under the same name, and links that vanish and return, seen through the
// watch on the ports' folders as the window sees them.
#include "FormFixture.h"
#include "PtyPair.h"

#include "serial/PortFolderWatch.h"

#include <memory>
#include <unistd.h>

namespace kx::test {
namespace {

class PortsComeBackTest : public FormFixture {
protected:
    // What the window's device watcher does: every change in the ports'
    // folders is a device change.
    void WatchFolders() {
        const auto table = ComPortTable();
        watch = MakePortFolderWatch(PortFolders(table), table);
        ASSERT_GE(watch->Fd(), 0);
        ASSERT_TRUE(app.WatchDescriptor(watch->Fd(), [this] {
            if (!watch->Receive().empty()) {
                ++changes;
                form->FormDeviceChange();
            }
            return TDescriptorWait{};
        }));
    }
    void TearDown() override {
        if (watch) app.UnwatchDescriptor(watch->Fd());
        FormFixture::TearDown();
    }

    // The port is chosen again and its module found (a change that came
    // during the detection may rescan after it: "Ok." then follows).
    void ExpectFoundAgain() {
        EXPECT_TRUE(app.RunUntil(
            [&] { return !CheckedItems().empty() && form->DownLoad.Enabled() && form->WaitDepth == 0; }, 10000))
            << form->Status.PanelText(0);
        EXPECT_EQ(CheckedItems(), std::vector<std::string>{"COM3"});
        EXPECT_TRUE(form->Serial1->Active());
        EXPECT_FALSE(form->PortGone);
        EXPECT_TRUE(form->Status.PanelText(0) == form->Modul2.Caption() ||
                    form->Status.PanelText(0) == form->Ok1.Caption())
            << form->Status.PanelText(0);
        EXPECT_TRUE(app.Messages.empty()) << app.Messages.front().Text;
    }

    std::unique_ptr<TTtyEventSource> watch;
    int changes = 0;
};

// The module's cable is pulled (its terminal hangs up and its link goes),
// then plugged in again under the same name: the port leaves the menu, then
// is offered, chosen and its module found again, by itself.
TEST_F(PortsComeBackTest, APortThatHungUpIsChosenAgainWhenItComesBack) {
    const std::string link = dir.File("ttyKX");
    auto sim = std::make_unique<TSimProcess>(std::vector<std::string>{"--link", link});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    ShowForm({{3, link}});
    form->Autosuchen1.SetChecked(true);
    WatchFolders();
    ComItem(3)->Click();
    ASSERT_EQ(form->Status.PanelText(0), form->Modul2.Caption());

    sim->Stop();  // the terminal hangs up; the link goes with it
    EXPECT_TRUE(app.RunUntil([&] { return ComItem(3) == nullptr; }, 3000)) << "a vanished port leaves the menu";
    // The hang-up or the link's removal, whichever is seen first.
    EXPECT_EQ(form->Status.PanelText(0).rfind("COM3 went away (", 0), 0u) << form->Status.PanelText(0);
    EXPECT_FALSE(form->Serial1->Active());
    EXPECT_FALSE(form->DownLoad.Enabled());
    EXPECT_FALSE(form->SelectedPortId.empty()) << "the port in use is still followed by its name";

    sim = std::make_unique<TSimProcess>(std::vector<std::string>{"--link", link});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    ExpectFoundAgain();
}

// The same without automatic scans: the port in use is looked for at every
// change all the same.
TEST_F(PortsComeBackTest, APortThatHungUpComesBackAlsoWithoutAutomaticScans) {
    const std::string link = dir.File("ttyKX");
    auto sim = std::make_unique<TSimProcess>(std::vector<std::string>{"--link", link});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    ShowForm({{3, link}});
    form->Autosuchen1.SetChecked(false);
    WatchFolders();
    ComItem(3)->Click();
    ASSERT_EQ(form->Status.PanelText(0), form->Modul2.Caption());
    sim->Stop();
    ASSERT_TRUE(app.RunUntil([&] { return form->PortGone; }, 3000));
    sim = std::make_unique<TSimProcess>(std::vector<std::string>{"--link", link});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    ExpectFoundAgain();
}

// Without a watch the hang-up alone keeps the name: a later scan by hand
// finds the port again and chooses it.
TEST_F(PortsComeBackTest, AHangUpKeepsThePortToFollow) {
    const std::string link = dir.File("ttyKX");
    auto sim = std::make_unique<TSimProcess>(std::vector<std::string>{"--link", link});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    ShowForm({{3, link}});
    form->Autosuchen1.SetChecked(false);
    ComItem(3)->Click();
    ASSERT_EQ(form->Status.PanelText(0), form->Modul2.Caption());
    sim->Stop();
    ASSERT_TRUE(app.RunUntil([&] { return form->PortGone; }, 3000));
    EXPECT_TRUE(CheckedItems().empty());
    EXPECT_EQ(ComItem(3)->Caption(), "COM3") << "still listed until a scan, without automatic scans";

    sim = std::make_unique<TSimProcess>(std::vector<std::string>{"--link", link});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    form->Neusuchen1.Click();
    EXPECT_EQ(CheckedItems(), std::vector<std::string>{"COM3"});
    EXPECT_EQ(form->Status.PanelText(0), form->Modul2.Caption());
    EXPECT_FALSE(form->PortGone);
}

// Another port comes and goes while one is in use: with automatic scans
// the menu follows within a second, and the port in use stays open.
TEST_F(PortsComeBackTest, ALinkThatVanishesAndReturnsLeavesAndReentersTheMenu) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    PtyPair other;
    const std::string link = dir.File("ttyOther");
    ASSERT_EQ(::symlink(other.SlavePath().c_str(), link.c_str()), 0);
    ShowForm({{1, sim.DevicePath()}, {2, link}});
    form->Autosuchen1.SetChecked(true);
    WatchFolders();
    ComItem(1)->Click();
    ASSERT_EQ(form->Status.PanelText(0), form->Modul2.Caption());

    ASSERT_EQ(::unlink(link.c_str()), 0);
    EXPECT_TRUE(app.RunUntil([&] { return ComItem(2) == nullptr; }, 1000));
    ASSERT_EQ(::symlink(other.SlavePath().c_str(), link.c_str()), 0);
    EXPECT_TRUE(app.RunUntil([&] { return ComItem(2) != nullptr; }, 1000));
    EXPECT_EQ(CheckedItems(), std::vector<std::string>{"COM1"});
    EXPECT_TRUE(form->Serial1->Active());
    EXPECT_EQ(form->Serial1->Port(), 1);
    EXPECT_TRUE(form->DownLoad.Enabled());

    // Without automatic scans the menu is left alone.
    form->Autosuchen1.SetChecked(false);
    const int before = changes;
    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_TRUE(app.RunUntil([&] { return changes > before; }, 1000));
    EXPECT_NE(ComItem(2), nullptr);
}

// A pseudo-terminal's node goes with its other side, and its folder tells
// nobody: the hang-up itself rescans when scans are automatic.
TEST_F(PortsComeBackTest, AHungUpPseudoTerminalLeavesTheMenu) {
    PtyPair pty, other;
    ShowForm({{3, pty.SlavePath()}, {4, other.SlavePath()}});
    form->Autosuchen1.SetChecked(true);
    form->Serial1->SetActive(false);
    form->ConfigureForModule(3);
    form->Serial1->SetActive(true);
    ASSERT_TRUE(form->Serial1->Active());
    ComItem(3)->SetChecked(true);
    pty.CloseMaster();
    EXPECT_TRUE(app.RunUntil([&] { return ComItem(3) == nullptr; }, 3000));
    EXPECT_TRUE(form->PortGone);
    EXPECT_NE(ComItem(4), nullptr);
}

TEST_F(PortsComeBackTest, NewScanStaysUsableWithAutomaticScans) {
    ShowForm({});
    form->Autosuchen1.SetChecked(false);
    form->Autosuchen1.Click();
    EXPECT_TRUE(form->Autosuchen1.Checked());
    EXPECT_TRUE(form->Neusuchen1.Enabled());
}

}  // namespace
}  // namespace kx::test
