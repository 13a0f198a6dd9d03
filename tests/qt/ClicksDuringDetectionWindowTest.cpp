// The window while a detection waits for an old module's firmware text:
// the wait runs Qt's event loop, so a click on Download, its shortcut and
// the close button all arrive inside it. Nothing starts there, the
// detection ends, and the window closes after it.
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"
#include "link/Commands.h"
#include "serial/Quorlan_Serial2.h"
#include "sim/PtyLink.h"
#include "support/SimProcess.h"

#include "QtTestMain.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

namespace kx {
namespace {

// Runs the real main window against a simulated module served by its own thread, and acts on the
// window from a timer that fires while the detection is still waiting. The simulator is given no
// firmware text, so the firmware query leaves the detection waiting. The widget states are sampled
// inside that wait and checked after it. The simulator's trace then shows which bytes the module
// received.
SimOptions OldFirmware(const std::string& trace) {
    SimOptions o;
    o.Firmware.reset();
    o.TracePath = trace;
    return o;
}

class ClicksDuringDetectionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(link.Open(), "");
        ::setenv("KXVAZE_PORTS", ("1=" + link.DevicePath()).c_str(), 1);
        simThread = std::thread([this] { link.Run(stop, nullptr); });
        app.MessageHook = [this](const TMessageBox& b) {
            messages.push_back(b);
            return 0;
        };
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.path().toStdString(), 1920, 1080});
        window = std::make_unique<TQtMainWindow>(*form);
        form->OnTerminate = [this](int) { terminated = true; };
    }
    // The window refers to the form and the form uses the port, so they go in that order while the
    // simulator still runs. The test body may have joined the thread already, hence the joinable
    // check.
    void TearDown() override {
        window.reset();
        form.reset();
        stop = true;
        if (simThread.joinable()) simThread.join();
        ::setenv("KXVAZE_PORTS", "", 1);
    }

    // The timer's handler writes to a local, so it must be stopped before returning. The condition
    // is asked once more at the end, so one that comes true just as the time runs out still
    // counts.
    bool RunUntil(const std::function<bool()>& pred, unsigned ms) {
        bool late = false;
        TimerId t = app.StartTimer(ms, [&] { late = true; });
        while (!pred() && !late) app.HandleMessage();
        app.StopTimer(t);
        return pred();
    }

    QTemporaryDir dir;
    // Members are initialised in this order: the path needs the directory, and the link needs the
    // path.
    std::string trace = dir.filePath("trace").toStdString();
    TPtyLink link{OldFirmware(trace)};
    std::atomic<bool> stop{false};
    std::thread simThread;
    TQtApplication app;
    std::vector<TMessageBox> messages;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TQtMainWindow> window;
    bool terminated = false;
};

TEST_F(ClicksDuringDetectionWindowTest, DownloadItsShortcutAndCloseInsideTheFirmwareWait) {
    window->show();
    ASSERT_TRUE(RunUntil([&] { return window->FirstShowDone(); }, 10000));
    auto* download = qobject_cast<QPushButton*>(window->WidgetOf(form->DownLoad));
    QAction* menuDownload = window->ActionOf(form->MIDownload);
    ASSERT_TRUE(download && menuDownload);

    // The three states start as true, so their checks fail if the timer below never runs.
    bool clicked = false, buttonUsable = true, shortcutUsable = true, comUsable = true;
    QTimer::singleShot(600, window.get(), [&] {
        clicked = true;
        buttonUsable = download->isEnabled();
        shortcutUsable = menuDownload->isEnabled();
        comUsable = window->MenuOf(form->MCOM)->isEnabled();
        QTest::mouseClick(download, Qt::LeftButton);
        QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
        window->close();
    });
    // A wait that lost its time-out would never end: ended from outside.
    bool inside = true, stuck = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (!inside) return;
        stuck = true;
        form->TimeoutFlag = true;
    });
    watchdog.start(8000);
    // Returns only when the detection is over, so the single shot at 600 ms has to fire inside
    // this call.
    window->ActionOf(*form->MCOM.Items(3))->trigger();
    inside = false;
    watchdog.stop();

    EXPECT_TRUE(clicked);
    EXPECT_FALSE(stuck);
    EXPECT_FALSE(buttonUsable) << "greyed while the module is asked";
    EXPECT_FALSE(shortcutUsable);
    EXPECT_FALSE(comUsable);
    EXPECT_EQ(form->FirmwareText, "Nicht erkannt! (Erst ab V1.11)") << "the detection ran to its end";
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(RunUntil([&] { return form->Closed(); }, 3000)) << "the close asked during it happens after it";
    EXPECT_TRUE(terminated);

    // Joining first means the simulator has stopped writing before the trace is read.
    stop = true;
    simThread.join();
    const auto received = test::ReceivedBytes(test::ReadTrace(trace));
    // The whole sequence is compared, so a single extra byte from a started download would fail
    // the test.
    std::vector<std::uint8_t> expected{ModuleIdentify(), FirmwareQuery()};
    const auto stopAll = StopAll();
    expected.insert(expected.end(), stopAll.begin(), stopAll.end());
    EXPECT_EQ(received, expected) << test::Hex(received);
}

}  // namespace
}  // namespace kx
