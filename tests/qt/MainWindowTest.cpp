// The real window: every control of the form is there with its caption and
// place, the user's actions reach the controls' handlers, and changes of
// the controls reach the widgets.
#include "app/qt/ControlWidgets.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"

#include "QtTestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace kx {
namespace {

// A menu text as it reads, without its access-key mark.
QString Unmarked(QString text) {
    // Doubled marks are parked as character 1 before the single ones go, otherwise a literal
    // ampersand would be lost with the access key. "&1 a&&b.KXP" first keeps "a", character 1,
    // "b", then loses the leading mark, and ends as "1 a&b.KXP".
    text.replace("&&", QChar(1));
    text.remove('&');
    return text.replace(QChar(1), "&");
}

// Walks the tree depth first, a parent before its children, and hands over the root as well, so a
// caller that wants just the controls inside the form has to skip the form itself.
void ForEachControl(TControl& c, const std::function<void(TControl&)>& fn) {
    fn(c);
    for (TControl* child : c.Controls()) ForEachControl(*child, fn);
}

// Builds a form and its window anew for each test, so handlers, captions and menu items changed by
// one test do not carry over to the next. Tests act on one side, the form's controls or the Qt
// widgets, and check the other.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        ::setenv("KXVAZE_PORTS", "", 1);
        // Set before the form is built, so a message raised during its construction is recorded
        // too. The hook answers 0 at once and waits for nobody.
        app.MessageHook = [this](const TMessageBox& b) {
            messages.push_back(b);
            return 0;
        };
        // The screen size is a fixed 1920 by 1080 instead of the display's own, so what the form
        // derives from it is the same on every machine.
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.path().toStdString(), 1920, 1080});
        window = std::make_unique<TQtMainWindow>(*form);
        window->OnFirstShow = [] {};  // no port scan here
        window->show();
        // Handles the events that showing the window has queued, so the tests find the widgets
        // laid out.
        QCoreApplication::processEvents();
    }

    // Gives null when the control's widget is not a W, which one test uses to show that a control
    // is of another kind. Most callers use the result unchecked, so W has to match the widget's
    // real class.
    template <typename W>
    W* Widget(const TControl& c) {
        return qobject_cast<W*>(window->WidgetOf(c));
    }

    // The order matters: members are destroyed from the last to the first, so the window goes
    // before the form it refers to, and the form before the application and the directory it was
    // given.
    QTemporaryDir dir;
    TQtApplication app;
    std::vector<TMessageBox> messages;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TQtMainWindow> window;
};

TEST_F(MainWindowTest, HoldsEveryNamedControlWithItsCaptionAndPlace) {
    int checked = 0;
    ForEachControl(*form, [&](TControl& c) {
        if (&c == form.get()) return;
        QWidget* w = window->findChild<QWidget*>(QString::fromStdString(c.Name));
        // Inside a lambda a failed ASSERT leaves just this call. The failure is recorded and the
        // walk goes on with the next control, so one run can name several missing widgets.
        ASSERT_NE(w, nullptr) << c.Name;
        // Finding the widget by its object name and by its control must lead to the same object.
        EXPECT_EQ(w, window->WidgetOf(c)) << c.Name;
        ++checked;
        QString caption = QString::fromStdString(c.Caption());
        // A sheet's caption stands on the tab, not on the page widget, and QTabWidget places the
        // page itself. The sheet therefore returns before the checks of place, state and hint.
        if (auto* sheet = dynamic_cast<TTabSheet*>(&c)) {
            auto* tabs = Widget<QTabWidget>(sheet->PageControl());
            EXPECT_EQ(tabs->tabText(tabs->indexOf(w)), caption);
            return;
        }
        // Both sides are relative to the parent. Equality to the pixel holds while the layout is
        // shown at its own size; a zoomed window would give other numbers here.
        EXPECT_EQ(w->geometry(), QRect(c.Left(), c.Top(), c.Width(), c.Height())) << c.Name;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), caption) << c.Name;
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            EXPECT_EQ(g->title(), caption) << c.Name;
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), caption) << c.Name;
        }
        // A Qt widget counts as disabled when one of its ancestors is, so it is compared with the
        // control's effective state and not with the control's own flag.
        EXPECT_EQ(w->isEnabled(), c.EffectivelyEnabled()) << c.Name;
        if (c.ShowHint() && !c.Hint().empty()) {
            EXPECT_EQ(w->toolTip().toStdString(), c.Hint()) << c.Name;
        }
        else EXPECT_TRUE(w->toolTip().isEmpty()) << c.Name;
    });
    // Keeps the test from passing with nothing checked, should the walk find few or no controls.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(window->centralWidget()->size(), QSize(585, 676));
    EXPECT_EQ(window->windowTitle(), "KX+Vaze - Download tool for KX+");
    EXPECT_EQ(Widget<QGroupBox>(form->A16kHz) , nullptr);  // a radio button, not a group
    EXPECT_EQ(Widget<QRadioButton>(form->A16kHz)->toolTip(), "15625Hz");
}

TEST_F(MainWindowTest, MenusHoldTheirItemsShortcutsAndStates) {
    struct Case {
        TMenuItem* item;
        const char* shortcut;
        bool enabled;
    };
    const Case cases[] = {
        {&form->Projektladen1, "Ctrl+L", true},      {&form->Projektspeichern1, "Ctrl+S", true},
        {&form->MIUploadall, "Ctrl+A", false},       {&form->MIDownload, "Ctrl+D", false},
        {&form->MIQuit, "Ctrl+Q", true},             {&form->SteuerSchalt, "", false},
        {&form->Neusuchen1, "", true},
    };
    for (const Case& c : cases) {
        QAction* a = window->ActionOf(*c.item);
        ASSERT_NE(a, nullptr) << c.item->Name;
        EXPECT_EQ(Unmarked(a->text()).toStdString(), c.item->Caption());
        // Alt reaches every item but the ports', whose captions stand as set.
        EXPECT_EQ(a->text().count('&'), c.item->Parent() == &form->MCOM ? 0 : 1) << c.item->Name;
        // shortcut() gives the first key of an action's list. Further keys, such as Ctrl+O for
        // loading, are looked up through shortcuts() below.
        EXPECT_EQ(a->shortcut().toString().toStdString(), c.shortcut) << c.item->Name;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.item->Name;
    }
    EXPECT_TRUE(window->ActionOf(form->SteuerMem)->isChecked());
    // Beside the window's own keys (Ctrl+L, Ctrl+S), the desktop's usual ones.
    EXPECT_TRUE(window->ActionOf(form->Projektladen1)->shortcuts().contains(QKeySequence("Ctrl+O")));
    EXPECT_EQ(window->ActionOf(form->MISaveAs)->shortcut(), QKeySequence("Ctrl+Shift+S"));
    QMenu* com = window->MenuOf(form->MCOM);
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(com->title(), "&COM");
    // The menu starts with three fixed items. The port test relies on this number when it removes
    // everything behind them.
    EXPECT_EQ(com->actions().size(), 3);

    // A locked menu makes its items' shortcuts dead too.
    form->MFile.SetEnabled(false);
    EXPECT_FALSE(window->ActionOf(form->MIQuit)->isEnabled());
    form->MFile.SetEnabled(true);
    EXPECT_TRUE(window->ActionOf(form->MIQuit)->isEnabled());
}

// The Edit menu's keys (redo has two), the title following the project,
// and the recent projects with their access keys.
TEST_F(MainWindowTest, EditKeysTitleAndRecentProjectsReachTheWindow) {
    QAction* undo = window->ActionOf(form->MIUndo);
    QAction* redo = window->ActionOf(form->MIRedo);
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    // The lists are compared in order: the first key is the one that shortcut() returns.
    EXPECT_EQ(redo->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    EXPECT_FALSE(undo->isEnabled());

    form->ProjectPath = "/shows/demo.KXP";
    form->History.MarkSaved(form->ProjectPath);  // as a load does
    // ProjectPath is a plain assignment, so the title is expected to follow after this call.
    form->ShowEditState();
    EXPECT_EQ(window->windowTitle(), "demo.KXP - KX+Vaze - Download tool for KX+");

    form->RecentProjects = {"/shows/a&b.KXP"};
    form->ShowRecentProjects();
    // The recent projects start right behind N6 in the File menu, so the first one is found by its
    // position.
    QAction* recent = window->ActionOf(*form->MFile.Items(form->MFile.IndexOf(&form->N6) + 1));
    ASSERT_NE(recent, nullptr);
    // The directory is dropped, "&1" makes the digit the access key, and the ampersand of the file
    // name is doubled so that Qt shows it instead of taking it as a second mark.
    EXPECT_EQ(recent->text(), "&1 a&&b.KXP");
}

TEST_F(MainWindowTest, PortItemsAppearAndMayBeRemovedByTheirOwnHandler) {
    QMenu* com = window->MenuOf(form->MCOM);
    int clicks = 0;
    // Adds a port item as a scan would and returns a plain pointer to it. The menu owns the item,
    // so the pointer is good until the item is deleted.
    auto addPort = [&](int port) {
        auto item = std::make_unique<TMenuItem>("COM" + std::to_string(port), nullptr, "COM" + std::to_string(port));
        // The count before adding equals the index the item will get: 3 for the first port, 4 for
        // the second.
        item->Tag = form->MCOM.Count();
        TMenuItem* raw = item.get();
        // raw is captured by value because the local variable is gone when addPort returns, long
        // before the click. The other captures refer to things that outlive the handler.
        item->OnClick = [&, raw](TObject* s) {
            EXPECT_EQ(s, raw);
            ++clicks;
            // As a new scan does: the port items go, the clicked one too.
            while (form->MCOM.Count() > 3) form->MCOM.Delete(form->MCOM.Count() - 1);
        };
        form->MCOM.Add(std::move(item));
        return raw;
    };
    TMenuItem* com3 = addPort(3);
    addPort(12);
    ASSERT_EQ(com->actions().size(), 5);
    EXPECT_EQ(com->actions()[3]->text(), "COM3");
    com3->SetChecked(true);
    EXPECT_TRUE(com->actions()[3]->isChecked());

    // The handler removes index 4 (COM12), then index 3 (COM3, the clicked one), and stops at
    // three items. com3 must not be used after this line.
    window->ActionOf(*com3)->trigger();
    // Objects given to deleteLater() go when their DeferredDelete event is delivered. Control does
    // not return to an event loop here, so these events are sent by hand before the actions are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(com->actions().size(), 3);
}

TEST_F(MainWindowTest, ClicksAndPressesReachTheHandlers) {
    int downloads = 0, downs = 0, ups = 0;
    form->DownLoad.OnClick = [&](TObject*) { ++downloads; };
    form->DownLoad.SetEnabled(true);
    QTest::mouseClick(window->WidgetOf(form->DownLoad), Qt::LeftButton);
    EXPECT_EQ(downloads, 1);

    form->A1Test.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int, int) {
        EXPECT_EQ(b, TMouseButton::mbLeft);
        ++downs;
    };
    form->A1Test.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    QWidget* test = window->WidgetOf(form->A1Test);
    QTest::mousePress(test, Qt::LeftButton);
    QTest::mouseRelease(test, Qt::LeftButton);
    EXPECT_EQ(downs, 0);  // disabled: nothing reaches it
    form->A1Test.SetEnabled(true);
    // Press and release are sent apart to show that each reaches its own handler at its own
    // moment, and not both together on release.
    QTest::mousePress(test, Qt::LeftButton);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 0);
    QTest::mouseRelease(test, Qt::LeftButton);
    EXPECT_EQ(ups, 1);

    int momentary = 0;
    form->AMomentary.OnClick = [&](TObject*) { ++momentary; };
    Widget<QCheckBox>(form->AMomentary)->click();
    EXPECT_TRUE(form->AMomentary.Checked());
    EXPECT_EQ(momentary, 1);

    int rate = 0;
    // Both buttons share one counter, so an event from the button that loses its mark would be
    // counted too. The final 1 stands for the first click on A8kHz alone.
    form->A16kHz.OnClick = form->A8kHz.OnClick = [&](TObject*) { ++rate; };
    Widget<QRadioButton>(form->A8kHz)->click();
    EXPECT_TRUE(form->A8kHz.Checked());
    EXPECT_FALSE(form->A16kHz.Checked());
    EXPECT_FALSE(Widget<QRadioButton>(form->A16kHz)->isChecked());
    Widget<QRadioButton>(form->A8kHz)->click();  // again: stays checked, no event
    EXPECT_TRUE(Widget<QRadioButton>(form->A8kHz)->isChecked());
    EXPECT_EQ(rate, 1);

    int modes = 0;
    form->RdGrpB2.OnClick = [&](TObject* s) {
        EXPECT_EQ(s, &form->RdGrpB2);
        ++modes;
    };
    auto* group = static_cast<TRadioGroupWidget*>(window->WidgetOf(form->RdGrpB2));
    ASSERT_EQ(group->Buttons().size(), 3u);
    group->Buttons()[2]->click();
    EXPECT_EQ(form->RdGrpB2.ItemIndex(), 2);
    EXPECT_EQ(modes, 1);
    EXPECT_TRUE(group->Buttons()[2]->isChecked());
    EXPECT_FALSE(group->Buttons()[0]->isChecked());
}

TEST_F(MainWindowTest, SlidersAndKeysReachTheTrackBar) {
    std::vector<int> positions;
    form->A3SrvTrkBr2.OnChange = [&](TObject*) { positions.push_back(form->A3SrvTrkBr2.Position()); };
    std::vector<unsigned short> keys;
    // The key comes by reference, and setting it to 0 marks it as used up. The Right key is left
    // as it is and so still moves the slider by one.
    form->A3SrvTrkBr2.OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) {
        keys.push_back(key);
        if (key == 0x30) {
            key = 0;
            form->A3SrvTrkBr2.SetPosition(0);
        }
    };
    form->PageControl1.SetActivePage(&form->SchaltSheet);
    auto* slider = Widget<QSlider>(form->A3SrvTrkBr2);
    slider->setValue(40);
    EXPECT_EQ(form->A3SrvTrkBr2.Position(), 40);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(form->A3SrvTrkBr2.Position(), 41);
    QTest::keyClick(slider, Qt::Key_0);
    EXPECT_EQ(form->A3SrvTrkBr2.Position(), 0);
    EXPECT_EQ(slider->value(), 0);
    // 40 comes from setValue, 41 from the Right key and 0 from the handler's SetPosition. A change
    // echoed between slider and control would show up as an extra entry.
    EXPECT_EQ(positions, (std::vector<int>{40, 41, 0}));
    EXPECT_EQ(keys, (std::vector<unsigned short>{0x27, 0x30}));

    // The program moves a slider: the widget follows.
    form->A1SrvTrkBr7.SetPosition(-125);
    EXPECT_EQ(Widget<QSlider>(form->A1SrvTrkBr7)->value(), -125);
    EXPECT_EQ(Widget<QSlider>(form->A1SrvTrkBr7)->orientation(), Qt::Vertical);
}

TEST_F(MainWindowTest, PagesChangeOnlyWhenTheControlAllows) {
    bool allow = false;
    // The handler reads allow at the time of the call, so the same handler first refuses and later
    // permits the change.
    form->PageControl1.OnChanging = [&](TObject*, bool& a) { a = allow; };
    auto* tabs = Widget<QTabWidget>(form->PageControl1);
    QTabBar* bar = tabs->tabBar();
    QPoint switchTab = bar->tabRect(1).center();
    QTest::mouseClick(bar, Qt::LeftButton, {}, switchTab);
    // After a refusal both sides must still be on the old page; a tab widget that had moved on
    // alone would show a page the form does not regard as active.
    EXPECT_EQ(form->PageControl1.ActivePage(), &form->MemSheet);
    EXPECT_EQ(tabs->currentWidget(), window->WidgetOf(form->MemSheet));

    allow = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, switchTab);
    EXPECT_EQ(form->PageControl1.ActivePage(), &form->SchaltSheet);
    EXPECT_EQ(tabs->currentWidget(), window->WidgetOf(form->SchaltSheet));

    form->PageControl1.SetActivePage(&form->MemSheet);  // the program's choice
    EXPECT_EQ(tabs->currentWidget(), window->WidgetOf(form->MemSheet));
}

TEST_F(MainWindowTest, ChangesOfTheControlsReachTheWidgets) {
    form->A1Time.SetCaption("  Time:    1,5s");
    EXPECT_EQ(Widget<QLabel>(form->A1Time)->text(), "  Time:    1,5s");
    // Only the group is locked; the check box inside it has to follow.
    form->AGroup.SetEnabled(false);
    EXPECT_FALSE(window->WidgetOf(form->AMomentary)->isEnabled());
    form->AGroup.SetEnabled(true);
    form->Status.SetPanelText(0, "Ok.     ");
    auto* status = static_cast<TStatusBarWidget*>(window->WidgetOf(form->Status));
    EXPECT_EQ(status->Panel(0)->text(), "Ok.     ");
    form->A1Hilf.SetChecked(true);
    EXPECT_TRUE(Widget<QCheckBox>(form->A1Hilf)->isChecked());
}

TEST_F(MainWindowTest, PointingAtAControlShowsItsHintInTheStatusBar) {
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(window->WidgetOf(form->A1Paint), &enter);  // no hint: the group's
    EXPECT_EQ(form->Status.PanelText(0), "Sample memory A1              ");
    QCoreApplication::sendEvent(window->WidgetOf(form->ProgGroup), &enter);
    EXPECT_EQ(form->Status.PanelText(0), "Filling level        ");
}

TEST_F(MainWindowTest, RightClickOnASlotGroupOpensItsPopupMenu) {
    QStringList texts;
    bool disabledClear = false;
    // The timer is set before the event is sent because the open menu holds up sendEvent until it
    // is closed. The timer fires in the menu's own event loop, reads the items and closes it. If
    // no menu opened, texts stays empty and the count below fails.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            texts << Unmarked(a->text());
            if (Unmarked(a->text()) == "Clear sample  ") disabledClear = !a->isEnabled();
        }
        menu->close();
    });
    // On the panel's time group: the panel's menu opens.
    QWidget* inner = window->WidgetOf(form->TmGrpB2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), inner->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(inner, &e);
    EXPECT_EQ(texts.size(), 10);
    EXPECT_EQ(texts.value(0), "Load phase1 ");
    EXPECT_EQ(texts.value(7), "Save sample     ");
    EXPECT_EQ(texts.value(8), "Play on PC");
    EXPECT_EQ(texts.value(9), QString("Make loop\u2026"));
    EXPECT_TRUE(disabledClear);
}

TEST_F(MainWindowTest, AScreenshotCanBeSaved) {
    QString file = dir.filePath("window.png");
    QPixmap shot = window->grab();
    ASSERT_TRUE(shot.save(file));
    QImage image(file);
    // A lower bound, not an exact size: the picture holds the menu bar besides the 585 by 676
    // layout, and a scaled display yields more pixels.
    EXPECT_GE(image.width(), 585);
    EXPECT_GE(image.height(), 676);
}

TEST_F(MainWindowTest, ClosingTheWindowClosesTheForm) {
    // Starts at -1 so that an exit code of 0 can be told from a handler that was not called.
    int ended = -1;
    form->OnTerminate = [&](int code) { ended = code; };
    window->close();
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(ended, 0);
}

TEST_F(MainWindowTest, NegativePercentagesFitTheirLabelsWhole) {
    for (int n : {1, 10, 19}) {
        form->ServoSlider(n)->SetPosition(125);  // the bottom end reads -125%
        auto* label = Widget<QLabel>(*form->ServoLabel(n));
        ASSERT_EQ(label->text(), "-125%");
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width()) << n;
        // The labels stand 28 pixels apart and are 29 wide: n = 10 gives x = 256, n = 19 gives x =
        // 508. The text has to fit without the label being moved or widened.
        EXPECT_EQ(label->geometry(), QRect(4 + 28 * (n - 1), 135, 29, 13)) << "the place stays";
    }
    auto* label = Widget<QLabel>(form->A3SrvPrm1);
    form->A3SrvTrkBr1.SetPosition(-125);
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
}

TEST_F(MainWindowTest, LongSlotCaptionsEndInAnEllipsisWithTheWholeInATooltip) {
    const std::string caption = "   Sample    A1   (short pulse)     a-very-long-file-name-of-a-recorded-horn.wav";
    form->A1Group.SetCaption(caption);
    auto* box = Widget<QGroupBox>(form->A1Group);
    EXPECT_TRUE(box->title().endsWith(QChar(0x2026))) << box->title().toStdString();
    EXPECT_EQ(box->toolTip().toStdString(), caption);
}

TEST_F(MainWindowTest, F10OpensTheMenuBarWithoutChangingCaptions) {
    window->activateWindow();
    // Keyboard focus and menu opening depend on the window being active, which the window system
    // grants with a delay.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F10);
    QCoreApplication::processEvents();
    QAction* file = window->MenuOf(form->MFile)->menuAction();
    EXPECT_EQ(window->menuBar()->activeAction(), file);
    // The key goes to the open menu, not the window, since an open popup takes the keyboard. Right
    // then moves on to the neighbouring menu.
    QTest::keyClick(window->MenuOf(form->MFile), Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->menuBar()->activeAction(), window->MenuOf(form->MEdit)->menuAction());
    EXPECT_EQ(file->text().toStdString(), "&" + form->MFile.Caption());
    // Closes whatever menu is still open, so that no popup holds the keyboard when the window is
    // destroyed.
    if (QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) open->close();
}

TEST(QtNameFiltersTest, PatternsShowOnce) {
    // The input names the patterns twice, in the description and behind the bar. Qt wants them
    // once, in brackets and parted by blanks, and the padding before the bracket shrinks to one
    // blank.
    EXPECT_EQ(QtNameFilters("Sound files         (*.wav;*.raw;*.pcm)|*.wav;*.raw;*.pcm"),
              QStringList{"Sound files (*.wav *.raw *.pcm)"});
    EXPECT_EQ(QtNameFilters("Project files        (*.KXP) |*.KXP"), QStringList{"Project files (*.KXP)"});
    // Without brackets in the description, the patterns are taken from behind the bar and added.
    EXPECT_EQ(QtNameFilters("All|*"), QStringList{"All (*)"});
}

}  // namespace
}  // namespace kx
