// Commands clicked while a detection waits for the module's answer: the
// wait runs the event loop, so the click arrives inside it. None of them
// may start there; the detection ends as it would have, and the window
// closes afterwards.
#include "FormFixture.h"

#include "link/Commands.h"

#include <functional>

namespace kx::test {
namespace {

using ClicksDuringDetectionTest = FormFixture;

struct Command {
    const char* name;
    std::function<void(TMainForm&)> click;
};

const Command kCommands[] = {
    {"Download samples", [](TMainForm& f) { f.DownLoad.Click(); }},
    {"File > Download", [](TMainForm& f) { f.MIDownload.Click(); }},
    {"Upload all samples", [](TMainForm& f) { f.MIUploadall.Click(); }},
    {"Upload channel A", [](TMainForm& f) { f.AUpload.Click(); }},
    {"Upload channel B", [](TMainForm& f) { f.BUpload.Click(); }},
    {"the slot menu's Upload", [](TMainForm& f) { f.POUpload.Click(); }},
    {"Test A1 pressed and released",
     [](TMainForm& f) {
         f.A1Test.MouseDown(TMouseButton::mbLeft, {}, 10, 5);
         f.A1Test.MouseUp(TMouseButton::mbLeft, {}, 10, 5);
     }},
    {"Test B1 pressed", [](TMainForm& f) { f.B1Test.MouseDown(TMouseButton::mbLeft, {}, 10, 5); }},
    {"New scan", [](TMainForm& f) { f.Neusuchen1.Click(); }},
    {"the COM item again", [](TMainForm& f) { f.MCOM.Items(3)->Click(); }},
};

// What a detection saw of a click made inside one of its waits.
struct Outcome {
    bool clicked = false;
    bool lockedWhenClicked = false;  // Download, the COM and File menus greyed
    bool stuck = false;              // the detection had to be ended from outside
};

// Chooses COM3 and runs click() clickAtMs into the detection. A wait left
// without its time-out would never end: a watchdog ends it and says so.
Outcome DetectWithClick(THeadlessApplication& app, TMainForm& f, unsigned clickAtMs,
                        const std::function<void(TMainForm&)>& click) {
    Outcome o;
    bool inside = true;
    TimerId at = 0, watchdog = 0;
    at = app.StartTimer(clickAtMs, [&] {
        app.StopTimer(at);
        o.lockedWhenClicked = !f.DownLoad.Enabled() && !f.MCOM.Enabled() && !f.MFile.Enabled();
        o.clicked = true;
        click(f);
    });
    watchdog = app.StartTimer(8000, [&] {
        if (!inside) return;
        o.stuck = true;
        f.TimeoutFlag = true;
    });
    f.MCOM.Items(3)->Click();
    inside = false;
    app.StopTimer(at);
    app.StopTimer(watchdog);
    return o;
}

std::vector<std::uint8_t> DetectionThenClose() {
    std::vector<std::uint8_t> b{ModuleIdentify(), FirmwareQuery()};
    const auto stop = StopAll();
    b.insert(b.end(), stop.begin(), stop.end());
    return b;
}

// A slow module keeps the window in the identify wait.
TEST_F(ClicksDuringDetectionTest, NoCommandStartsInsideTheIdentifyWait) {
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        TempDir traceDir;
        TSimProcess sim({"--identify-delay", "600", "--trace", traceDir.File("trace")});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        ShowForm({{3, sim.DevicePath()}});
        bool ended = false;
        form->OnTerminate = [&](int) { ended = true; };

        const Outcome o = DetectWithClick(app, *form, 250, c.click);
        EXPECT_TRUE(o.clicked);
        EXPECT_TRUE(o.lockedWhenClicked) << "the window is locked while the module is asked";
        EXPECT_FALSE(o.stuck) << "the detection's wait ended by itself";
        EXPECT_EQ(form->Status.PanelText(0), form->Modul2.Caption());
        EXPECT_EQ(form->FirmwareText, "KX+ Sim V1.20");
        EXPECT_TRUE(form->Serial1 && form->Serial1->Active());
        EXPECT_TRUE(form->DownLoad.Enabled() && form->MCOM.Enabled() && form->MFile.Enabled())
            << "unlocked once it is over";
        EXPECT_TRUE(app.Messages.empty()) << (app.Messages.empty() ? "" : app.Messages[0].Text);

        form->MIQuit.Click();
        app.RunUntil([&] { return form->Closed(); }, 2000);
        EXPECT_TRUE(form->Closed());
        EXPECT_TRUE(ended);
        sim.Stop();  // its trace is complete once it has ended
        const auto received = ReceivedBytes(ReadTrace(traceDir.File("trace")));
        EXPECT_EQ(received, DetectionThenClose()) << Hex(received);
        form.reset();
        app.Messages.clear();
    }
}

// An old firmware gives no text: the window waits the firmware query's
// whole time-out, with the module already found and its commands enabled
// by the identify answer. Download and Quit are clicked in that wait.
TEST_F(ClicksDuringDetectionTest, DownloadAndQuitInsideTheFirmwareWait) {
    TempDir traceDir;
    TSimProcess sim({"--no-firmware", "--trace", traceDir.File("trace")});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    ShowForm({{3, sim.DevicePath()}});
    form->Slots[2].Header.Phase1Len = 3000;
    form->Slots[2].Header.TotalLen = 3001;
    form->SlotData[2].assign(3000, 0x40);
    form->SlotData[2].push_back(0x00);
    bool ended = false;
    form->OnTerminate = [&](int) { ended = true; };

    const Outcome o = DetectWithClick(app, *form, 600, [](TMainForm& f) {
        f.DownLoad.Click();
        f.MIQuit.Click();
    });
    EXPECT_TRUE(o.clicked);
    EXPECT_TRUE(o.lockedWhenClicked);
    EXPECT_FALSE(o.stuck);
    EXPECT_FALSE(form->Closed()) << "not from inside the detection";
    EXPECT_EQ(form->FirmwareText, "Nicht erkannt! (Erst ab V1.11)") << "the detection ran to its end";
    app.RunUntil([&] { return form->Closed(); }, 2000);
    EXPECT_TRUE(form->Closed());
    EXPECT_TRUE(ended);
    sim.Stop();
    const auto received = ReceivedBytes(ReadTrace(traceDir.File("trace")));
    EXPECT_EQ(received, DetectionThenClose()) << Hex(received);
}

}  // namespace
}  // namespace kx::test
