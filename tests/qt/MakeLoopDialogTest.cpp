// The "Make loop…" dialog in the real window: opened from a slot's menu,
// borders moved by keyboard and mouse, Apply and Close reaching the model.
#include "app/MakeLoop.h"
#include "app/qt/MainWindow.h"
#include "app/qt/MakeLoopDialog.h"
#include "app/qt/QtApplication.h"
#include "audio/FakeOutput.h"

#include "DropAsCopy.h"
#include "QtTestMain.h"
#include "convert/SoundFiles.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QLabel>
#include <QScrollBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <map>
#include <numbers>

namespace kx {
namespace {

class MakeLoopDialogTest : public ::testing::Test {
protected:
    MakeLoopDialogTest() {
        ::setenv("KXVAZE_PORTS", "", 1);
        app.MessageHook = [this](const TMessageBox& b) {
            messages.push_back(b);
            return 0;
        };
        app.FileHook = [this](const TFileDialog&, bool) {
            ++fileDialogs;
            return std::optional<std::string>();
        };
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.path().toStdString(), 1920, 1080});
        form->MakeAudioOutput = test::FakeFactory(sound);
        window = std::make_unique<TQtMainWindow>(*form);
        window->OnFirstShow = [] {};
        window->show();
        QCoreApplication::processEvents();
        // A2: 3000 bytes of a ramp tone, one phase.
        SampleHeader& h = form->Slots[2].Header;
        h.Phase1Len = 3000;
        h.TotalLen = 3001;
        form->SlotData[2].clear();
        for (int i = 0; i < 3000; ++i) form->SlotData[2].push_back(std::uint8_t(0x40 + (i * 7) % 128));
        form->SlotData[2].push_back(0x00);
        form->ShowSlotOptions(2);
        form->ApplySlotOptions(2);
    }

    // The dialog has no meta-object of its own, so it is found as a QDialog.
    TMakeLoopDialog* Dialog() { return dynamic_cast<TMakeLoopDialog*>(window->findChild<QDialog*>("MakeLoopDialog")); }
    QPushButton* Button(const QString& text) {
        for (QPushButton* b : Dialog()->findChildren<QPushButton*>())
            if (QString(b->text()).remove('&') == text) return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    template <class W>
    W* Named(const QString& name) {
        for (W* w : Dialog()->findChildren<W*>())
            if (w->accessibleName() == name) return w;
        ADD_FAILURE() << "nothing named " << name.toStdString();
        return nullptr;
    }
    QString Shown(const QString& start) {
        for (QLabel* l : Dialog()->findChildren<QLabel*>())
            if (l->text().startsWith(start)) return l->text();
        return {};
    }
    // The dialog open on A2 with two seconds of a steady tone.
    TMakeLoop& OpenWithTone() {
        form->MakeLoop1.Click();
        QCoreApplication::processEvents();
        EXPECT_NE(Dialog(), nullptr);
        const std::string wav = (dir.path() + "/tone.wav").toStdString();
        test::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 15625, 1, 2 * 15625,
                             [](int i, int) { return 0.5 * std::sin(2 * std::numbers::pi * i / 125.0); });
        EXPECT_EQ(form->MakeLoop->OpenFile(wav), "");
        return *form->MakeLoop;
    }
    static void Type(QAbstractSpinBox* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    QTemporaryDir dir;
    TQtApplication app;
    std::vector<TMessageBox> messages;
    int fileDialogs = 0;
    std::shared_ptr<test::FakeSound> sound = std::make_shared<test::FakeSound>();
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TQtMainWindow> window;
};

TEST_F(MakeLoopDialogTest, OpensFromTheMenuMovesBordersAndApplies) {
    // What the pop-up menu does with the chosen item once it has closed.
    form->MakeLoop1.Click();
    QCoreApplication::processEvents();
    ASSERT_NE(Dialog(), nullptr);
    ASSERT_TRUE(form->MakeLoop);
    TMakeLoop& m = *form->MakeLoop;
    EXPECT_EQ(m.Borders(), (LoopBorders{600, 2400}));

    QWidget* wave = Dialog()->WaveView();
    wave->setFocus();
    QTest::keyClick(wave, Qt::Key_Right);
    QTest::keyClick(wave, Qt::Key_Down);
    QTest::keyClick(wave, Qt::Key_Left);
    QTest::keyClick(wave, Qt::Key_Left);
    EXPECT_EQ(m.Borders(), (LoopBorders{601, 2398}));
    // A drag from the end border to a quarter of the way.
    const int y = wave->height() / 2;
    const int endX = int(2398.0 / 3000 * wave->width());
    QTest::mousePress(wave, Qt::LeftButton, {}, QPoint(endX, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(wave->width() * 0.75, y), wave->mapToGlobal(QPointF(wave->width() * 0.75, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wave, &move);
    QTest::mouseRelease(wave, Qt::LeftButton, {}, QPoint(int(wave->width() * 0.75), y));
    EXPECT_NEAR(double(m.Borders().End), 2250.0, 3000.0 / wave->width() + 1);
    EXPECT_EQ(m.Borders().Start, 601u);

    Button("Apply")->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form->Slots[2].Header.ThreePhases, 1);
    EXPECT_EQ(form->Slots[2].Header.Phase1Len, 601);
    EXPECT_EQ(form->RdGrpA2.ItemIndex(), 2);

    Button("Close")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->MakeLoop);
}

// A click away from the borders moves the play position, not a border;
// Ctrl+Z and Ctrl+Shift+Z work inside the dialog on its own steps; a close
// with work not applied asks, and reopening comes back to it.
TEST_F(MakeLoopDialogTest, AClickMovesThePlayPositionUndoWorksAndReopeningKeepsTheWork) {
    form->MakeLoop1.Click();
    QCoreApplication::processEvents();
    ASSERT_NE(Dialog(), nullptr);
    TMakeLoop* m = form->MakeLoop.get();
    const LoopBorders found{600, 2400};
    ASSERT_EQ(m->Borders(), found);
    QWidget* wave = Dialog()->WaveView();
    const int y = wave->height() / 2;
    const auto xOf = [&](double sample) { return int(sample / 3000 * wave->width()); };

    // Between the borders, far from both, and then a little off the start.
    for (int at : {1500, 700}) {
        QTest::mouseClick(wave, Qt::LeftButton, {}, QPoint(xOf(at), y));
        EXPECT_EQ(m->Borders(), found) << at;
        EXPECT_NEAR(double(m->PlayPosition()), at, 3000.0 / wave->width() + 1);
    }
    EXPECT_FALSE(m->CanUndo()) << "a click is no change of the work";

    // A drag of the start border by its line: one step.
    QTest::mousePress(wave, Qt::LeftButton, {}, QPoint(xOf(600), y));
    for (double to : {650.0, 800.0, 900.0}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(xOf(to), y), wave->mapToGlobal(QPointF(xOf(to), y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(wave, &move);
    }
    QTest::mouseRelease(wave, Qt::LeftButton, {}, QPoint(xOf(900), y));
    EXPECT_NEAR(double(m->Borders().Start), 900.0, 3000.0 / wave->width() + 1);
    const LoopBorders dragged = m->Borders();
    wave->setFocus();
    QTest::keyClick(wave, Qt::Key_Right);
    QTest::keyClick(wave, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m->Borders(), dragged);
    QTest::keyClick(wave, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m->Borders(), found) << "the drag undone at once";
    QTest::keyClick(wave, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m->Borders(), dragged);
    EXPECT_EQ(form->History.Count(), 0u) << "the window's own undo is untouched";

    // Close: asked; Cancel stays, the second answer closes and keeps it.
    int asked = 0;
    app.MessageHook = [&](const TMessageBox& b) {
        EXPECT_EQ(b.Text, "Apply the loop to A2?");
        EXPECT_EQ(b.ButtonCaptions, (std::vector<std::string>{"Apply", "Close without applying", "Cancel"}));
        return asked++ == 0 ? 2 : 1;
    };
    QTest::keyClick(Dialog(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->isVisible());
    Button("Close")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(form->Slots[2].Header.ThreePhases, 0) << "not applied";

    form->MakeLoop1.Click();
    QCoreApplication::processEvents();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(form->MakeLoop->Borders(), dragged) << "back where the user left it";
}

TEST_F(MakeLoopDialogTest, ADropIsACopyWhateverTheSourceProposes) {
    form->MakeLoop1.Click();
    QCoreApplication::processEvents();
    ASSERT_NE(Dialog(), nullptr);
    const std::string raw = (dir.path() + "/tone.raw").toStdString();
    test::WriteBytes(raw, std::vector<std::uint8_t>(5000, 0x70));
    test::ExpectDropTakenAsCopy(Dialog(), Dialog()->rect().center(), QString::fromStdString(raw));
    EXPECT_TRUE(std::filesystem::exists(raw));
}

TEST_F(MakeLoopDialogTest, TakesASoundFileDroppedOnIt) {
    // An empty A2: the dialog opens without a sound.
    form->Slots[2].Header = SampleHeader{};
    form->SlotData[2].clear();
    form->MakeLoop1.Click();
    QCoreApplication::processEvents();
    ASSERT_NE(Dialog(), nullptr);
    TMakeLoop& m = *form->MakeLoop;
    ASSERT_FALSE(m.HasSound());
    for (const char* b : {"Find loop points", "Preview", "Loop only", "Apply", "Zoom to seam"})
        EXPECT_FALSE(Button(b)->isEnabled()) << b;
    const auto shown = [&](const QString& text) {
        for (QLabel* l : Dialog()->findChildren<QLabel*>())
            if (l->text().contains(text)) return true;
        return false;
    };
    // A 16-bit recording at 44.1 kHz, one second: the channel's rate is
    // 15625 Hz.
    const std::string wav = (dir.path() + "/engine.wav").toStdString();
    test::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100,
                         [](int i, int) { return 0.5 * std::sin(2 * std::numbers::pi * 45.0 * i / 44100); });
    const std::string text = (dir.path() + "/notes.txt").toStdString();
    test::WriteBytes(text, {'h', 'i', '\n'});

    // Dropped on the seam view, not on the waveform: anywhere on the dialog.
    const auto drop = [&](const std::string& path, QWidget* target) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        const QPoint at = target->mapTo(Dialog(), target->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Dialog(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Dialog(), &dropped);
        QCoreApplication::processEvents();
    };
    drop(wav, Dialog()->WaveView());
    EXPECT_EQ(m.SoundName(), wav);
    EXPECT_NEAR(double(m.Sound().size()), 15625.0, 2.0);
    for (const char* b : {"Find loop points", "Preview", "Loop only", "Apply", "Zoom to seam"})
        EXPECT_TRUE(Button(b)->isEnabled()) << b;
    // The name, not the folder, which could stretch the dialog.
    EXPECT_TRUE(shown("engine.wav (15625 Hz)"));
    EXPECT_FALSE(shown(dir.path()));

    // What libsndfile cannot read is refused, said in the dialog, and the
    // sound stays.
    drop(text, Dialog());
    EXPECT_EQ(m.SoundName(), wav);
    EXPECT_TRUE(shown("notes.txt"));

    // A drag that carries no file is not taken.
    QMimeData words;
    words.setText("engine.wav");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Dialog(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// The loop editor as a user drives it: a border typed in either unit, the
// candidates stepped through, the picture zoomed, scrolled and grown with
// the dialog, and a preview's cursor, closed while it plays.
TEST_F(MakeLoopDialogTest, TheLoopEditorTypesStepsZoomsAndFollowsThePreview) {
    TMakeLoop& m = OpenWithTone();
    const std::size_t n = m.Sound().size();
    auto* start = Named<QDoubleSpinBox>("Loop start");
    auto* units = Named<QComboBox>("Border units");
    ASSERT_TRUE(start && units);
    Type(start, "200");
    EXPECT_EQ(m.Borders().Start, 3125u) << "200 ms";
    EXPECT_EQ(fileDialogs, 0) << "Enter in a field presses no button";
    EXPECT_TRUE(Shown("Loop ").contains("200.0..")) << Shown("Loop ").toStdString();
    units->setCurrentIndex(1);
    EXPECT_EQ(start->value(), 3125.0);
    EXPECT_EQ(start->text(), "3125 samples");
    Type(start, "4000");
    EXPECT_EQ(m.Borders().Start, 4000u);
    // A drag shows in the field.
    m.DragBorder(TMakeLoop::TBorder::Start, 5000);
    EXPECT_EQ(start->value(), 5000.0);

    // The candidates, with their scores.
    EXPECT_FALSE(Button("Next")->isEnabled());
    Button("Find loop points")->click();
    ASSERT_GE(m.Candidates().size(), 2u);
    EXPECT_EQ(m.Borders(), m.Candidates()[0].Borders);
    EXPECT_TRUE(Shown("Candidate 1 of ").contains(QString("score %1").arg(m.Candidates()[0].Score, 0, 'f', 3)));
    EXPECT_FALSE(Button("Previous")->isEnabled());
    Button("Next")->click();
    EXPECT_EQ(m.Borders(), m.Candidates()[1].Borders);
    EXPECT_FALSE(Shown("Candidate 2 of ").isEmpty());
    EXPECT_EQ(start->value(), double(m.Borders().Start));
    EXPECT_TRUE(Button("Previous")->isEnabled());
    // The ramp as split decides it: a steady tone has none.
    EXPECT_EQ(Named<QComboBox>("Decay ramp")->currentIndex(), 0);
    EXPECT_EQ(Shown("no ramp"), "no ramp");

    // Zoom and scroll.
    auto* scroll = Named<QScrollBar>("Scroll the waveform");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->maximum(), 0) << "the whole sound shows";
    Button("Zoom in")->click();
    Button("Zoom in")->click();
    EXPECT_NEAR(double(m.View().Width()), n / 4.0, 2.0);
    EXPECT_NEAR(double(scroll->maximum()), n - n / 4.0, 2.0);
    scroll->setValue(scroll->maximum());
    EXPECT_EQ(m.View().To, n);
    QWidget* wave = Dialog()->WaveView();
    QWheelEvent out(QPointF(10, 10), wave->mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(wave, &out);
    EXPECT_NEAR(double(m.View().Width()), n / 2.0, 2.0);
    Button("Whole sound")->click();
    EXPECT_EQ(m.View(), WholeView(n));

    // The picture grows with the dialog.
    const QSize before = wave->size();
    Dialog()->resize(Dialog()->width() + 300, Dialog()->height() + 200);
    QCoreApplication::processEvents();
    EXPECT_GE(wave->width(), before.width() + 250);
    EXPECT_GT(wave->height(), before.height());

    // Preview: the output holds part of the way in; the cursor stands where
    // it is heard, and is drawn there.
    m.SetBorders({4000, 12000});
    sound->holdAt = 6000;
    Button("Preview")->click();
    ASSERT_TRUE(m.Previewing());
    std::optional<std::size_t> at;
    ASSERT_TRUE(test::Eventually([&] {
        QCoreApplication::processEvents();
        at = Dialog()->ShownCursor();
        return at && *at + 512 >= 6000;
    }));
    EXPECT_LT(*at, 6000u + 256) << "not past what the output took (a piece at most over the hold)";
    const QImage picture = wave->grab().toImage();
    const int column = int(double(*at) / n * wave->width());
    int orange = 0;
    for (int x = std::max(0, column - 2); x <= std::min(wave->width() - 1, column + 2); ++x)
        if (picture.pixelColor(x * picture.width() / wave->width(), picture.height() / 4).red() > 200 &&
            picture.pixelColor(x * picture.width() / wave->width(), picture.height() / 4).blue() < 60)
            ++orange;
    EXPECT_GT(orange, 0) << "the cursor is drawn at " << column;
    // It moves on as more is heard.
    sound->holdAt = 9000;
    ASSERT_TRUE(test::Eventually([&] {
        QCoreApplication::processEvents();
        const auto now = Dialog()->ShownCursor();
        return now && *now > *at + 2000;
    }));

    // Closed while it plays: the preview ends, nothing is left to follow it.
    app.MessageHook = [](const TMessageBox&) { return 1; };  // close without applying
    Button("Close")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Dialog(), nullptr);
    // Still held by the output: only the close can have ended it.
    EXPECT_TRUE(test::Eventually([&] {
        QCoreApplication::processEvents();
        return !form->PcPlayer->Playing();
    }));
    sound->holdAt = SIZE_MAX;
    for (int i = 0; i < 5; ++i) {
        form->PlayTimerTimer(nullptr);
        QTest::qWait(35);  // a few of the cursor's ticks, had it a timer left
    }
}

// Like the window: each control has a name a screen reader says, each
// label's letter is its own and takes the focus to its field, and Tab
// goes down the fields in order.
TEST_F(MakeLoopDialogTest, TheEditorWorksByKeyboardAndScreenReader) {
    OpenWithTone();
    std::map<QChar, QString> letters;
    const auto note = [&](const QString& text) {
        const qsizetype amp = text.indexOf('&');
        if (amp < 0 || amp + 1 >= text.size()) return;
        const QChar key = text[amp + 1].toLower();
        EXPECT_FALSE(letters.count(key)) << "Alt+" << QString(key).toStdString() << " for both \""
                                         << letters[key].toStdString() << "\" and \"" << text.toStdString() << "\"";
        letters[key] = text;
    };
    for (QAbstractButton* b : Dialog()->findChildren<QAbstractButton*>()) note(b->text());
    for (QLabel* l : Dialog()->findChildren<QLabel*>()) {
        note(l->text());
        if (l->text().contains('&')) {
            EXPECT_NE(l->buddy(), nullptr) << l->text().toStdString();
        }
    }
    EXPECT_GE(letters.size(), 20u);
    // Fields without a text of their own carry a name.
    for (QWidget* w : Dialog()->findChildren<QWidget*>()) {
        const bool field = qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QScrollBar*>(w) || w == Dialog()->WaveView();
        if (field) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        }
    }

    Dialog()->activateWindow();
    auto* start = Named<QDoubleSpinBox>("Loop start");
    QTest::keyClick(Dialog(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(start->hasFocus()) << "Alt+T: loop start";
    QTest::keyClick(start, Qt::Key_Tab);
    EXPECT_TRUE(Named<QDoubleSpinBox>("Loop end")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(Named<QComboBox>("Border units")->hasFocus());
    // Alt+N ticks Normalize; Alt+R reaches the ramp's choice.
    QTest::keyClick(Dialog(), Qt::Key_N, Qt::AltModifier);
    // A mnemonic clicks as a button does, a moment later.
    EXPECT_TRUE(test::Eventually([&] {
        QCoreApplication::processEvents();
        return form->MakeLoop->Normalize;
    }));
    EXPECT_TRUE(Named<QCheckBox>("Normalize")->text().contains("dB)"));
    QTest::keyClick(Dialog(), Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(Named<QComboBox>("Decay ramp")->hasFocus());
    // Keys on the waveform zoom around the picked border.
    QWidget* wave = Dialog()->WaveView();
    wave->setFocus();
    const std::size_t whole = form->MakeLoop->View().Width();
    QTest::keyClick(wave, Qt::Key_Plus);
    EXPECT_NEAR(double(form->MakeLoop->View().Width()), whole / 2.0, 2.0);
    const TViewSpan v = form->MakeLoop->View();
    EXPECT_TRUE(v.From <= form->MakeLoop->Borders().Start && form->MakeLoop->Borders().Start <= v.To);
    QTest::keyClick(wave, Qt::Key_Minus);
    EXPECT_EQ(form->MakeLoop->View().Width(), whole);
}

}  // namespace
}  // namespace kx
