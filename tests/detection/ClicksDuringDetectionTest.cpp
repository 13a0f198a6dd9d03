// Commands clicked while a detection waits for the module's answer: the
// wait runs the event loop, so the click arrives inside it. None of them
// may start there; the detection ends as it would have, and the window
// closes afterwards.
#include "FormFixture.h"
#include "PtyPair.h"

#include "link/Commands.h"

#include <chrono>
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
    bool lockedAfterClick = false;   // and still, the click handled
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
        o.lockedAfterClick = !f.DownLoad.Enabled() && !f.MCOM.Enabled() && !f.MFile.Enabled();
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
        EXPECT_TRUE(o.lockedAfterClick);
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

// The form on a terminal whose module the test plays by hand.
void OpenPort(TMainForm& f, int port) {
    f.Serial1->SetActive(false);
    f.ConfigureForModule(port);
    f.Serial1->SetActive(true);
}

// A quick click on a Test button: its release arrives inside the press's
// wait for the module. The stop is sent once the play is answered, never
// before and never lost.
TEST_F(ClicksDuringDetectionTest, AQuickTestClickStopsOnceThePlayIsAnswered) {
    PtyPair module;
    ShowForm({{3, module.SlavePath()}});
    OpenPort(*form, 3);
    ASSERT_TRUE(form->Serial1->Active());
    ASSERT_TRUE(form->PlaysMomentary(1));
    std::string beforeAnswer;
    TimerId release = app.StartTimer(50, [&] {
        app.StopTimer(release);
        form->A1Test.MouseUp(TMouseButton::mbLeft, {}, 10, 5);
        beforeAnswer = module.Receive(2, 100);
        module.Send(std::string(1, '\x01'));
    });
    TimerId stopAnswer = app.StartTimer(400, [&] {
        app.StopTimer(stopAnswer);
        module.Send(std::string(1, '\x01'));
    });
    const auto start = std::chrono::steady_clock::now();
    form->A1Test.MouseDown(TMouseButton::mbLeft, {}, 10, 5);
    const auto took = std::chrono::steady_clock::now() - start;
    app.StopTimer(release);
    app.StopTimer(stopAnswer);
    EXPECT_EQ(beforeAnswer, std::string(1, char(*TestPlay(1)))) << "only the play before its answer";
    EXPECT_EQ(module.Receive(1, 200), std::string(1, char(*TestStop(1)))) << "the stop after it";
    EXPECT_LT(took, std::chrono::milliseconds(4000)) << "both answered, no wait ran to its time-out";
    EXPECT_TRUE(form->A1Test.Enabled());
    EXPECT_EQ(form->WaitDepth, 0);
}

// Should a wait still run inside another (a handler the outer loop ran),
// the outer one ends by its own time-out afterwards: the window is never
// left in a wait that cannot end, and so unable to close.
TEST_F(ClicksDuringDetectionTest, AWaitInsideAWaitLeavesTheOuterOneItsTime) {
    PtyPair module;
    ShowForm({{3, module.SlavePath()}});
    OpenPort(*form, 3);
    bool innerTimedOut = false;
    TimerId inner = app.StartTimer(100, [&] {
        app.StopTimer(inner);
        form->RxFlag = false;
        innerTimedOut = form->WaitForAnyByte(200);
    });
    form->RxCount = 0;
    form->RxStoreMode = 1;
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    TimerId watchdog = app.StartTimer(5000, [&] {
        if (ended) return;
        form->TimeoutFlag = true;
    });
    const bool outerTimedOut = form->WaitForBytes(1000, 6);
    ended = true;
    const auto took = std::chrono::steady_clock::now() - start;
    app.StopTimer(watchdog);
    EXPECT_TRUE(innerTimedOut);
    EXPECT_TRUE(outerTimedOut);
    EXPECT_GE(took, std::chrono::milliseconds(900)) << "the inner wait's time-out did not end the outer one";
    EXPECT_LT(took, std::chrono::milliseconds(4000)) << "the outer wait ended by its own time";
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_EQ(form->WaitDepth, 0);
}

}  // namespace
}  // namespace kx::test
