// The whole job with the keyboard alone, against a simulated module: keys
// go to the window as the window system sends them (to the focused widget),
// never to a chosen widget, and no handler is called directly.
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"
#include "link/Commands.h"
#include "serial/Quorlan_Serial2.h"
#include "sim/PtyLink.h"

#include "QtTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace kx {
namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimOptions o;
        o.Paced = Paced();
        o.TracePath = dir.filePath("trace.txt").toStdString();
        link = std::make_unique<TPtyLink>(o);
        ASSERT_EQ(link->Open(), "");
        ::setenv("KXVAZE_PORTS", ("1=" + link->DevicePath()).c_str(), 1);
        simThread = std::thread([this] { link->Run(stop, nullptr); });
        app.MessageHook = [this](const TMessageBox& b) {
            messages.push_back(b.Text);
            return 0;
        };
        app.FileHook = [this](const TFileDialog&, bool) { return std::optional<std::string>(fileAnswer); };
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.path().toStdString(), 1920, 1080});
        form->OnTerminate = [](int) {};
        window = std::make_unique<TQtMainWindow>(*form);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(RunUntil([&] { return window->FirstShowDone(); }, 10000));
    }
    void TearDown() override {
        window.reset();
        form.reset();
        stop = true;
        if (simThread.joinable()) simThread.join();
        ::setenv("KXVAZE_PORTS", "", 1);
    }

    virtual bool Paced() const { return false; }

    bool RunUntil(const std::function<bool()>& pred, unsigned ms) {
        bool late = false;
        TimerId t = app.StartTimer(ms, [&] { late = true; });
        while (!pred() && !late) app.HandleMessage();
        app.StopTimer(t);
        return pred();
    }
    // A key as the window system delivers it: to the open menu, else to
    // the focused widget.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyPress(window->windowHandle(), key, mods);
    }
    void Release(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyRelease(window->windowHandle(), key, mods);
        // A release counts once no repeat has followed it for a moment.
        QTest::qWait(60);
    }
    void Click(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Press(key, mods);
        Release(key, mods);
    }
    // Tabs until the control's widget has the focus; false after a round.
    bool TabTo(const TControl& control) {
        QWidget* target = window->WidgetOf(control);
        for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i) Click(Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }
    // Runs keys in the next menu that opens (a pop-up menu's own loop).
    void InNextMenu(std::function<void(QMenu*)> keys) {
        QTimer::singleShot(50, [keys] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) keys(menu);
        });
    }
    std::string Trace() const {
        std::ifstream in(dir.filePath("trace.txt").toStdString());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Hex(std::uint8_t b) {
        char t[4];
        std::snprintf(t, sizeof t, "%02X", b);
        return t;
    }
    bool Received(std::uint8_t command, std::size_t from) const {
        const std::string t = Trace();
        for (std::size_t at = t.find("RX", from); at != std::string::npos; at = t.find("RX", at + 2)) {
            const std::string line = t.substr(at, t.find('\n', at) - at);
            if ((line + " ").find(" " + Hex(command) + " ") != std::string::npos) return true;
        }
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<TPtyLink> link;
    std::atomic<bool> stop{false};
    std::thread simThread;
    TQtApplication app;
    std::vector<std::string> messages;
    std::string fileAnswer;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TQtMainWindow> window;
};

TEST_F(KeyboardTest, ThePortAPhaseTheDownloadAndATestWithKeysAlone) {
    // The port: Alt+C opens the COM menu; the port is the last item.
    Press(Qt::Key_C, Qt::AltModifier);
    Release(Qt::Key_C, Qt::AltModifier);
    auto* com = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(com, nullptr) << "Alt+C opened no menu";
    ASSERT_EQ(com, window->MenuOf(form->MCOM));
    QTest::keyClick(com, Qt::Key_Up);
    EXPECT_EQ(com->activeAction()->text(), "COM1");
    QTest::keyClick(com, Qt::Key_Return);
    QWidget* a1Test = window->WidgetOf(form->A1Test);
    ASSERT_TRUE(RunUntil([&] { return a1Test->isEnabled(); }, 15000)) << "no module found";

    // A phase: the slot panel's menu from the keyboard, its first item by
    // its access key, the file from the dialog.
    QFile sound(dir.filePath("beep.raw"));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.write(QByteArray(20000, '\x61'));
    sound.close();
    fileAnswer = sound.fileName().toStdString();
    ASSERT_TRUE(TabTo(form->A1Group)) << "the A1 panel takes no focus";
    bool menuSeen = false;
    InNextMenu([&](QMenu* menu) {
        menuSeen = true;
        QTest::keyClick(menu, Qt::Key_L);
    });
    Click(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(menuSeen);
    ASSERT_TRUE(RunUntil([&] { return form->Slots[1].Header.Phase1Len == 20000; }, 5000)) << "no phase loaded";
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The download: Space on the focused button.
    ASSERT_TRUE(TabTo(form->DownLoad));
    const std::size_t before = Trace().size();
    Click(Qt::Key_Space);
    ASSERT_TRUE(RunUntil([&] { return Trace().find("61 61 61 61", before) != std::string::npos; }, 30000))
        << "the sound never reached the module";
    ASSERT_TRUE(RunUntil([&] { return window->WidgetOf(form->DownLoad)->isEnabled(); }, 30000));
    EXPECT_TRUE(messages.empty()) << messages.front();

    // A test: the slot plays while Space is held on its Test button.
    ASSERT_TRUE(TabTo(form->A1Test));
    const std::size_t mark = Trace().size();
    Press(Qt::Key_Space);
    EXPECT_TRUE(RunUntil([&] { return Received(*TestPlay(1), mark); }, 5000)) << "Space did not start the test";
    EXPECT_TRUE(static_cast<QPushButton*>(a1Test)->isDown());
    EXPECT_FALSE(Received(*TestStop(1), mark)) << "stopped while the key is held";
    Release(Qt::Key_Space);
    EXPECT_TRUE(RunUntil([&] { return Received(*TestStop(1), mark); }, 5000)) << "the release did not stop it";
    EXPECT_FALSE(static_cast<QPushButton*>(a1Test)->isDown());
    EXPECT_EQ(QApplication::focusWidget(), a1Test) << "the focus stays on the Test button";

    // Enter does the same on another slot.
    ASSERT_TRUE(TabTo(form->B1Test));
    const std::size_t mark2 = Trace().size();
    Press(Qt::Key_Return);
    EXPECT_TRUE(RunUntil([&] { return Received(*TestPlay(3), mark2); }, 5000)) << "Enter did not start the test";
    Release(Qt::Key_Return);
    EXPECT_TRUE(RunUntil([&] { return Received(*TestStop(3), mark2); }, 5000));
}

TEST_F(KeyboardTest, WithoutAModuleEveryPanelOpensItsMenuFromTheKeyboard) {
    for (TGroupBox* panel : {&form->A1Group, &form->A2Group, &form->B1Group, &form->B2Group}) {
        SCOPED_TRACE(panel->Name);
        ASSERT_TRUE(TabTo(*panel));
        for (bool menuKey : {true, false}) {
            QString first;
            InNextMenu([&](QMenu* menu) {
                first = menu->actions().value(0) ? menu->actions()[0]->text() : "";
                menu->close();
            });
            if (menuKey) Click(Qt::Key_Menu);
            else Click(Qt::Key_F10, Qt::ShiftModifier);
            QTest::qWait(100);
            EXPECT_EQ(first, "&Load phase1 ") << (menuKey ? "Menu key" : "Shift+F10");
        }
    }
}

// The Tab cycle: each radio group one stop, moved with the arrows; the
// window read from top to bottom, left to right.
TEST_F(KeyboardTest, TabGoesInReadingOrderWithOneStopPerRadioGroup) {
    std::vector<QWidget*> stops;
    QWidget* first = nullptr;
    for (int i = 0; i < 100; ++i) {
        Click(Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        if (f == first) break;
        if (!first) first = f;
        stops.push_back(f);
    }
    ASSERT_FALSE(stops.empty());
    // The cycle read from the stop nearest the window's top left.
    auto place = [&](QWidget* w) {
        const QPoint p = w->mapTo(window.get(), QPoint(0, 0));
        return std::pair{p.y(), p.x()};
    };
    std::rotate(stops.begin(), std::min_element(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) {
                    return place(a) < place(b);
                }), stops.end());
    std::map<QWidget*, int> radiosPerGroup;
    for (QWidget* w : stops)
        if (qobject_cast<QRadioButton*>(w)) ++radiosPerGroup[w->parentWidget()];
    // Without sounds the mode groups are greyed: the two rate groups.
    EXPECT_EQ(radiosPerGroup.size(), 2u);
    for (auto& [group, n] : radiosPerGroup) EXPECT_EQ(n, 1) << group->objectName().toStdString();
    EXPECT_LT(stops.size(), 20u);

    // The panels go A1, A2, B1, B2.
    std::vector<QWidget*> panels;
    for (QWidget* w : stops)
        for (TGroupBox* g : {&form->A1Group, &form->A2Group, &form->B1Group, &form->B2Group})
            if (w == window->WidgetOf(*g)) panels.push_back(w);
    const std::vector<QWidget*> expected = {window->WidgetOf(form->A1Group), window->WidgetOf(form->A2Group),
                                            window->WidgetOf(form->B1Group), window->WidgetOf(form->B2Group)};
    EXPECT_EQ(panels, expected);
    // Reading order: of two stops one after the other, the part of the
    // window that holds the second lies below the part that holds the
    // first, or in the same row and right of it.
    auto chain = [](QWidget* w) {
        std::vector<QWidget*> c;
        for (; w; w = w->parentWidget()) c.insert(c.begin(), w);
        return c;
    };
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const auto a = chain(stops[i - 1]), b = chain(stops[i]);
        std::size_t d = 0;
        while (d < a.size() && d < b.size() && a[d] == b[d]) ++d;
        if (d >= a.size() || d >= b.size()) continue;  // one holds the other: a panel, then its parts
        const QPoint p = a[d]->pos(), q = b[d]->pos();
        const bool onward = q.y() > p.y() + 10 || (std::abs(q.y() - p.y()) <= 10 && q.x() > p.x());
        EXPECT_TRUE(onward) << b[d]->objectName().toStdString() << " (" << q.x() << "," << q.y() << ") after "
                            << a[d]->objectName().toStdString() << " (" << p.x() << "," << p.y() << ")";
    }

    // The arrows move within a group and choose as they go.
    ASSERT_TRUE(TabTo(form->A16kHz));
    ASSERT_TRUE(form->A16kHz.Checked());
    Click(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), window->WidgetOf(form->A8kHz));
    EXPECT_TRUE(form->A8kHz.Checked());
    EXPECT_FALSE(form->A16kHz.Checked());
}

// At the line's own pace, so that the transfer can be caught under way.
class KeyboardPacedTest : public KeyboardTest {
protected:
    bool Paced() const override { return true; }
};

TEST_F(KeyboardPacedTest, EscStopsATransferAfterTheBlockUnderWay) {
    form->Serial1->SetActive(false);
    form->ConfigureForModule(1);
    form->Serial1->SetActive(true);
    SampleHeader& h = form->Slots[1].Header;
    h.Phase1Len = 8000;
    h.TotalLen = 8001;
    form->SlotData[1].assign(8000, 0x41);
    form->SlotData[1].push_back(0);
    form->DownLoad.SetEnabled(true);

    ASSERT_TRUE(TabTo(form->DownLoad));
    bool stopShown = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (form->Gauge.Progress() < 5 || form->StopRequested) return;
        stopShown = window->WidgetOf(form->StopTransfer)->isVisible() && window->WidgetOf(form->StopTransfer)->isEnabled();
        Press(Qt::Key_Escape);
    });
    watch.start();
    Click(Qt::Key_Space);
    ASSERT_TRUE(RunUntil([&] { return form->TransferDepth == 0 && form->Status.PanelText(0) != ""; }, 20000));
    watch.stop();
    EXPECT_TRUE(stopShown) << "the Stop button shows during the transfer";
    EXPECT_EQ(form->Status.PanelText(0), TMainForm::kTransferStoppedText);
    EXPECT_EQ(form->Slots[1].Changed, 1) << "stopped before its end";
    EXPECT_FALSE(window->WidgetOf(form->StopTransfer)->isVisible());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace kx
