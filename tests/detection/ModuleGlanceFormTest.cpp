// The module at a glance in the status bar: what is found, lost and found
// again on the port in use.
#include "FormFixture.h"
#include "PtyPair.h"

#include "serial/PortFolderWatch.h"

#include "link/Commands.h"

#include <memory>
#include <thread>

namespace kx::test {
namespace {

class ModuleGlanceFormTest : public FormFixture {
protected:
    std::string Glance() const { return form->Status.PanelText(TMainForm::kModulePanel); }
    void WatchFolders() {
        const auto table = ComPortTable();
        watch = MakePortFolderWatch(PortFolders(table), table);
        ASSERT_GE(watch->Fd(), 0);
        ASSERT_TRUE(app.WatchDescriptor(watch->Fd(), [this] {
            if (!watch->Receive().empty()) form->FormDeviceChange();
            return TDescriptorWait{};
        }));
    }
    void TearDown() override {
        if (watch) app.UnwatchDescriptor(watch->Fd());
        FormFixture::TearDown();
    }
    std::unique_ptr<TTtyEventSource> watch;
};

// Unplugged (the terminal hangs up) and plugged in again, now with another
// module on the cable, found again by a scan: the panel says so each time.
TEST_F(ModuleGlanceFormTest, FollowsDetectionUnplugAndReplug) {
    const std::string link = dir.File("ttyKX");
    auto sim = std::make_unique<TSimProcess>(
        std::vector<std::string>{"--link", link, "--memory", "524288", "--firmware", "KX+ v1.2"});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    ShowForm({{3, link}});
    form->Autosuchen1.SetChecked(false);
    EXPECT_EQ(Glance(), "no module");
    const std::string mode = form->Status.PanelText(1);
    ComItem(3)->Click();
    EXPECT_EQ(Glance(), "COM3 \u00B7 KX+ v1.2 \u00B7 512 KiB");
    EXPECT_EQ(form->Status.PanelText(1), mode) << "the control mode keeps its own panel";

    sim->Stop();
    ASSERT_TRUE(app.RunUntil([&] { return form->PortGone; }, 3000));
    EXPECT_EQ(Glance(), "no module");

    sim = std::make_unique<TSimProcess>(
        std::vector<std::string>{"--link", link, "--memory", "2097152", "--no-firmware"});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    // An old firmware keeps the detection waiting for its text: the panel
    // says the module is there as soon as it has answered, not after.
    std::string glanceWhileWaiting;
    const TimerId look = app.StartTimer(20, [&] {
        if (glanceWhileWaiting.empty() && form->Status.PanelText(0) == form->Modul2.Caption())
            glanceWhileWaiting = Glance();
    });
    form->Neusuchen1.Click();
    EXPECT_TRUE(app.RunUntil([&] { return form->DownLoad.Enabled() && form->WaitDepth == 0; }, 10000))
        << form->Status.PanelText(0);
    EXPECT_EQ(Glance(), "COM3 \u00B7 Nicht erkannt! (Erst ab V1.11) \u00B7 2 MiB");
    app.StopTimer(look);
    EXPECT_EQ(glanceWhileWaiting, "COM3 \u00B7 2 MiB");
}

// The same with the device watch of the window and automatic scans: the
// replug is found by itself.
TEST_F(ModuleGlanceFormTest, FollowsAReplugFoundByTheDeviceWatch) {
    const std::string link = dir.File("ttyKX");
    auto sim = std::make_unique<TSimProcess>(std::vector<std::string>{"--link", link, "--firmware", "V1.11"});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    ShowForm({{3, link}});
    form->Autosuchen1.SetChecked(true);
    WatchFolders();
    ComItem(3)->Click();
    EXPECT_EQ(Glance(), "COM3 \u00B7 V1.11 \u00B7 1 MiB");
    sim->Stop();
    ASSERT_TRUE(app.RunUntil([&] { return form->PortGone; }, 3000));
    EXPECT_EQ(Glance(), "no module");
    sim = std::make_unique<TSimProcess>(
        std::vector<std::string>{"--link", link, "--memory", "65536", "--firmware", "V1.20"});
    ASSERT_TRUE(sim->Started()) << sim->Error();
    EXPECT_TRUE(app.RunUntil([&] { return Glance() != "no module" && form->WaitDepth == 0; }, 10000))
        << form->Status.PanelText(0);
    EXPECT_EQ(Glance(), "COM3 \u00B7 V1.20 \u00B7 64 KiB");
}

// A port without a module, and a module whose memory size cannot be used,
// after a module was found elsewhere.
TEST_F(ModuleGlanceFormTest, NoModuleAndUnusableSizes) {
    PtyPair silent;
    TSimProcess sim({"--firmware", "V1.11"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    TSimProcess odd({"--memory", "16777216", "--block", "4096", "--firmware", "V1.11"});
    ASSERT_TRUE(odd.Started()) << odd.Error();
    ShowForm({{3, sim.DevicePath()}, {4, silent.SlavePath()}, {5, odd.DevicePath()}});
    ComItem(3)->Click();
    EXPECT_EQ(Glance(), "COM3 \u00B7 V1.11 \u00B7 1 MiB");
    ComItem(4)->Click();
    EXPECT_EQ(Glance(), "no module");
    app.Messages.clear();
    ComItem(5)->Click();
    EXPECT_EQ(Glance(), "COM5 \u00B7 V1.11 \u00B7 16 MiB");
}

// A module whose firmware text fills the whole wait: its own text shows,
// not the one of the module found before.
TEST_F(ModuleGlanceFormTest, AFirmwareTextThatFillsTheWaitIsItsOwn) {
    TSimProcess sim({"--firmware", "OLD V1"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ShowForm({{3, sim.DevicePath()}, {4, pty.SlavePath()}});
    ComItem(3)->Click();
    ASSERT_EQ(Glance(), "COM3 \u00B7 OLD V1 \u00B7 1 MiB");
    const std::string text(kFirmwareReplyWait, 'W');
    std::thread module([&] {
        if (pty.Receive(1, 5000) != std::string(1, char(kModuleIdentify))) return;
        const auto reply = EncodeIdentify(IdentifyReply{65536, 4096});
        pty.Send(std::string(reply.begin(), reply.end()));
        if (pty.Receive(1, 5000) != std::string(1, char(kFirmwareQuery))) return;
        pty.Send(text);
    });
    ComItem(4)->Click();
    module.join();
    EXPECT_EQ(Glance(), "COM4 \u00B7 " + text + " \u00B7 64 KiB");
}

}  // namespace
}  // namespace kx::test
