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

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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

    QTemporaryDir dir;
    TQtApplication app;
    std::vector<TMessageBox> messages;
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

}  // namespace
}  // namespace kx
