// The window against a simulated module: the port scan fills the COM menu,
// choosing the port finds the module through the Qt event loop (the serial
// thread's calls and the waits), and the window shows it.
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"
#include "serial/Quorlan_Serial2.h"
#include "sim/PtyLink.h"

#include "QtTestMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

#include <atomic>
#include <thread>

namespace kx {
namespace {

// Runs the real main window against a simulated module that link serves from a second thread, so
// form and simulator exchange bytes while the test thread pumps Qt events. SetUp opens the link
// and names its device in KXVAZE_PORTS before the form exists. Each test shows the window and
// waits in RunUntil for the first show to finish. It then picks the port from the menu, or opens
// Serial1 directly and starts a download, during which QTimer callbacks sample the gauge.
class ModuleWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion leaves SetUp before the thread starts, yet TearDown still runs, hence
        // its joinable() check.
        ASSERT_EQ(link.Open(), "");
        ::setenv("KXVAZE_PORTS", ("1=" + link.DevicePath()).c_str(), 1);
        simThread = std::thread([this] { link.Run(stop, nullptr); });
        app.MessageHook = [this](const TMessageBox& b) {
            messages.push_back(b);
            return 0;
        };
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.path().toStdString(), 1920, 1080});
        window = std::make_unique<TQtMainWindow>(*form);
        form->OnTerminate = [](int) {};
    }
    void TearDown() override {
        // The window refers to the form, so it goes first. The simulator keeps running until both
        // are gone; stop must be set before join(), which waits for Run to return.
        window.reset();
        form.reset();
        stop = true;
        if (simThread.joinable()) simThread.join();
        ::setenv("KXVAZE_PORTS", "", 1);
    }

    bool RunUntil(const std::function<bool()>& pred, unsigned ms) {
        bool late = false;
        // The timer ends the loop when pred never comes true. pred is asked once more at the end,
        // so a condition met just as time ran out still counts.
        TimerId t = app.StartTimer(ms, [&] { late = true; });
        while (!pred() && !late) app.HandleMessage();
        // The callback writes to the local late, so the timer must not outlive this call.
        app.StopTimer(t);
        return pred();
    }

    QTemporaryDir dir;
    TPtyLink link{SimOptions{}};
    std::atomic<bool> stop{false};
    std::thread simThread;
    // Members are destroyed in reverse order: app outlives the form and window built on it, and
    // link and stop outlive the thread that uses them.
    TQtApplication app;
    std::vector<TMessageBox> messages;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TQtMainWindow> window;
};

TEST_F(ModuleWindowTest, ChoosingThePortFindsTheModuleAndEnablesTheTransfers) {
    window->show();
    ASSERT_TRUE(RunUntil([&] { return window->FirstShowDone(); }, 10000));

    QMenu* com = window->MenuOf(form->MCOM);
    ASSERT_EQ(com->actions().size(), 4);
    QAction* port = com->actions()[3];
    EXPECT_EQ(port->text(), "COM1");
    auto* upload = qobject_cast<QPushButton*>(window->WidgetOf(form->AUpload));
    // Disabled before the port is chosen, so the wait below proves that finding the module enables
    // it.
    EXPECT_FALSE(upload->isEnabled());

    port->trigger();
    EXPECT_TRUE(RunUntil([&] { return upload->isEnabled(); }, 10000));
    EXPECT_TRUE(window->WidgetOf(form->DownLoad)->isEnabled());
    EXPECT_TRUE(window->ActionOf(form->MIUploadall)->isEnabled());
    EXPECT_TRUE(window->ActionOf(*form->MCOM.Items(3))->isChecked());
    EXPECT_TRUE(messages.empty());

    form->MIInfo.Click();
    ASSERT_EQ(messages.size(), 1u);
    std::string text = messages[0].Text;
    // Takes the text after the last '\r'. Without one, npos + 1 wraps to 0 and the whole text is
    // compared.
    EXPECT_EQ(text.substr(text.rfind('\r') + 1), "Firmware: KX+ Sim V1.20");
}

// Contrast ratio of two colours by their relative luminance (1 = none).
double Contrast(QColor a, QColor b) {
    auto lum = [](QColor c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    double x = lum(a), y = lum(b);
    // Larger over smaller, so the order of the colours does not matter: black and white give 1.05
    // / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST_F(ModuleWindowTest, ADownloadShowsItsBarAndPercentageInColoursThatCanBeRead) {
    window->show();
    ASSERT_TRUE(RunUntil([&] { return window->FirstShowDone(); }, 10000));
    // The port, without the detection's 3 s.
    form->Serial1->SetActive(false);
    form->ConfigureForModule(1);
    form->Serial1->SetActive(true);
    ASSERT_TRUE(form->Serial1->Active());
    SampleHeader& h = form->Slots[2].Header;
    h.Phase1Len = 200000;
    // One more than Phase1Len for the closing zero byte; SlotData below must hold the same 200001
    // bytes.
    h.TotalLen = 200001;
    form->SlotData[2].assign(200000, 0x40);
    form->SlotData[2].push_back(0);

    // The gauge as the user sees it with the bar short of the middle and
    // past it: the percentage lies over the background, then over the bar.
    QWidget* gauge = window->WidgetOf(form->Gauge);
    struct Shot {
        int from, to;
        QImage image;
        int percent = -1;
    } shots[] = {{15, 35, {}}, {65, 85, {}}};
    std::vector<int> seen;
    QTimer grabber;
    QObject::connect(&grabber, &QTimer::timeout, [&] {
        if (form->ProgGroup.Caption() != form->Fort1.Caption()) return;
        const int p = form->Gauge.PercentDone();
        // Only changes are recorded: ticks at 3, 3, 4 add two entries.
        if (seen.empty() || seen.back() != p) seen.push_back(p);
        for (Shot& s : shots)
            if (s.image.isNull() && p >= s.from && p <= s.to) {
                s.image = gauge->grab().toImage();
                // Stored in the same tick as the picture, because the bar's end is later computed
                // from it.
                s.percent = p;
            }
    });
    grabber.start(2);
    form->DownLoadClick(nullptr);
    grabber.stop();
    EXPECT_TRUE(messages.empty());
    EXPECT_GT(seen.size(), 5u) << "the percentage moves during the transfer";

    for (const Shot& s : shots) {
        ASSERT_FALSE(s.image.isNull()) << "no picture between " << s.from << "% and " << s.to << "%";
        SCOPED_TRACE(s.percent);
        const QImage& img = s.image;
        const int mid = img.height() / 2;
        // With 15 to 85 percent done, a pixel near the left edge lies on the bar and one near the
        // right edge on the background.
        const QColor bar = img.pixelColor(4, mid);
        const QColor back = img.pixelColor(img.width() - 5, mid);
        EXPECT_GE(Contrast(bar, back), 3.0) << bar.name().toStdString() << " on " << back.name().toStdString();
        // The digits: pixels in the middle that stand out from what lies under them.
        const int barEnd = img.width() * s.percent / 100;
        int legible = 0;
        for (int y = 2; y < img.height() - 2; ++y)
            for (int x = img.width() / 2 - 25; x < img.width() / 2 + 25; ++x) {
                // Columns within two pixels of the bar's end get an invalid colour and are
                // skipped. In a picture 200 wide at 70 percent, barEnd is 140, so the middle
                // columns 75 to 124 are all compared with the bar.
                const QColor under = x < barEnd - 2 ? bar : x > barEnd + 2 ? back : QColor();
                if (under.isValid() && Contrast(img.pixelColor(x, y), under) >= 3.0) ++legible;
            }
        EXPECT_GT(legible, 20);
    }
}

// Closing the real window during a download: the question is window-modal
// and left to the event loop, so the download runs on under it (the module
// would give up an exchange left alone); Enter then answers "No".
TEST_F(ModuleWindowTest, TheCloseQuestionLeavesTheDownloadRunning) {
    window->show();
    ASSERT_TRUE(RunUntil([&] { return window->FirstShowDone(); }, 10000));
    form->Serial1->SetActive(false);
    form->ConfigureForModule(1);
    form->Serial1->SetActive(true);
    ASSERT_TRUE(form->Serial1->Active());
    SampleHeader& h = form->Slots[2].Header;
    h.Phase1Len = 200000;
    h.TotalLen = 200001;
    form->SlotData[2].assign(200000, 0x40);
    form->SlotData[2].push_back(0);
    // Without the hook the question becomes a real QMessageBox, which openBox can find among the
    // top-level widgets.
    app.MessageHook = nullptr;  // the real box

    auto openBox = []() -> QMessageBox* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return nullptr;
    };
    bool closed = false;
    int progressWhenAsked = -1, progressSinceAsked = -1;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (form->ProgGroup.Caption() != form->Fort1.Caption()) return;
        if (!closed && form->Gauge.Progress() >= 5) {
            // Set before close(), so that later ticks do not ask again.
            closed = true;
            window->close();
            return;
        }
        if (openBox()) {
            // The first reading under the open box is kept, while the next line overwrites its
            // value at each tick. Asked at 6, the download must be seen at 27 or more to pass.
            if (progressWhenAsked < 0) progressWhenAsked = form->Gauge.Progress();
            progressSinceAsked = form->Gauge.Progress();
        }
    });
    watcher.start(5);
    form->DownLoadClick(nullptr);
    watcher.stop();

    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr) << "the question is still waiting for the user";
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_GT(progressSinceAsked, progressWhenAsked + 20) << "the download went on under the question";
    EXPECT_EQ(form->Slots[2].Changed, 0) << "and ran to its end";
    EXPECT_TRUE(messages.empty());

    // Return presses the default button, checked above to be No. The box goes away through the
    // event loop, hence the wait.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(RunUntil([&] { return openBox() == nullptr; }, 5000));
    EXPECT_FALSE(form->Closed());
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace kx
