// The real window takes files dropped from a file manager, and the space
// bar plays the slot under the pointer on the PC.
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"
#include "audio/FakeOutput.h"

#include "DropAsCopy.h"
#include "QtTestMain.h"

#include <QCursor>
#include <QKeyEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>

namespace kx {
namespace {

class DropAndPlayTest : public ::testing::Test {
protected:
    DropAndPlayTest() {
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
        // No control has the focus: the space bar goes by the pointer.
        window->centralWidget()->setFocus();
        QCoreApplication::processEvents();
    }

    QString File(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    // Drops the file at the middle of the widget, as a file manager does.
    void Drop(const QString& path, QWidget* target) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = target->mapTo(window.get(), target->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    TQtApplication app;
    std::vector<TMessageBox> messages;
    std::shared_ptr<test::FakeSound> sound = std::make_shared<test::FakeSound>();
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TQtMainWindow> window;
};

TEST_F(DropAndPlayTest, ADropIsACopyWhateverTheSourceProposes) {
    const QString path = File("keep.raw", QByteArray("\x10\x20\x30", 3));
    QWidget* a2 = window->WidgetOf(form->A2Paint);
    test::ExpectDropTakenAsCopy(window.get(), a2->mapTo(window.get(), a2->rect().center()), path);
    EXPECT_EQ(form->Slots[2].Header.Phase1Len, 3) << "loaded";
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(DropAndPlayTest, AFileDroppedOnASlotPanelLoadsIntoThatSlot) {
    // Dropped on the waveform, inside A2's panel.
    Drop(File("beep.raw", QByteArray("\x10\x20\x30", 3)), window->WidgetOf(form->A2Paint));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form->Slots[2].Header.Phase1Len, 3);
    EXPECT_EQ(form->Slots[2].Phase1File, dir.filePath("beep.raw").toStdString());
    EXPECT_EQ(form->Slots[1].Header.Phase1Len, 0);

    // Off the slots, a sound loads nothing.
    Drop(File("other.raw", QByteArray("\x40", 1)), window->WidgetOf(form->DownLoad));
    EXPECT_EQ(form->Slots[1].Header.TotalLen + form->Slots[3].Header.TotalLen, 0);
}

TEST_F(DropAndPlayTest, SpaceBarPlaysTheSlotUnderThePointerWhileHeld) {
    Drop(File("long.raw", QByteArray(200000, '\x60')), window->WidgetOf(form->B1Group));
    ASSERT_EQ(form->Slots[3].Header.Phase1Len, 200000);
    QWidget* panel = window->WidgetOf(form->B1Paint);
    QTest::mouseMove(panel, panel->rect().center());
    QCoreApplication::processEvents();

    QTest::keyPress(window.get(), Qt::Key_Space);
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 0; }));
    EXPECT_EQ(form->PcPlayer->Tag(), 3);
    QTest::keyRelease(window.get(), Qt::Key_Space);
    ASSERT_TRUE(test::Eventually([&] {
        QCoreApplication::processEvents();
        return !form->PcPlayer->Playing();
    }));
    EXPECT_LT(sound->Size(), 200000u) << "B1 in \"No loop\" stops on the release";
}

// The space bar goes to what has the focus: a focused slot panel plays its
// own slot wherever the pointer is; a focused control that takes the key
// keeps it, and nothing plays.
TEST_F(DropAndPlayTest, SpaceBarGoesToTheFocusedSlotOrControlBeforeThePointer) {
    Drop(File("long.raw", QByteArray(200000, '\x60')), window->WidgetOf(form->B1Group));
    Drop(File("other.raw", QByteArray(200000, '\x50')), window->WidgetOf(form->A1Group));
    QWidget* pointed = window->WidgetOf(form->A1Paint);
    QTest::mouseMove(pointed, pointed->rect().center());
    QCoreApplication::processEvents();

    window->WidgetOf(form->B1Group)->setFocus();
    QTest::keyPress(window.get(), Qt::Key_Space);
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 0; }));
    EXPECT_EQ(form->PcPlayer->Tag(), 3) << "the focused panel's slot, not the pointer's";
    QTest::keyRelease(window.get(), Qt::Key_Space);
    ASSERT_TRUE(test::Eventually([&] {
        QCoreApplication::processEvents();
        return !form->PcPlayer->Playing();
    }));

    const std::size_t heard = sound->Size();
    window->WidgetOf(form->A16kHz)->setFocus();
    QTest::keyPress(window.get(), Qt::Key_Space);
    QTest::keyRelease(window.get(), Qt::Key_Space);
    QTest::qWait(100);
    EXPECT_FALSE(form->PcPlayer->Playing());
    EXPECT_EQ(sound->Size(), heard) << "the focused radio button keeps the space bar";
}

// A held space bar repeats: the system sends releases and presses marked
// as repeats. The slot plays on, neither stopped nor started again, until
// the real release.
TEST_F(DropAndPlayTest, SpaceBarAutoRepeatKeepsTheSlotPlaying) {
    Drop(File("long.raw", QByteArray(400000, '\x60')), window->WidgetOf(form->B1Group));
    ASSERT_EQ(form->Slots[3].Header.Phase1Len, 400000);
    QWidget* panel = window->WidgetOf(form->B1Paint);
    QTest::mouseMove(panel, panel->rect().center());
    QCoreApplication::processEvents();

    // The output holds after a few pieces, as a full buffer does, so the
    // sound cannot end by itself meanwhile.
    sound->holdAt = 4096;
    QTest::keyPress(window.get(), Qt::Key_Space);
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 0; }));
    auto opensAndFlushes = [&] {
        std::lock_guard g(sound->lock);
        return std::pair{sound->rates.size(), sound->flushes};
    };
    const auto before = opensAndFlushes();
    for (int i = 0; i < 3; ++i) {
        for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
            QKeyEvent repeat(type, Qt::Key_Space, Qt::NoModifier, " ", true);
            QCoreApplication::sendEvent(window.get(), &repeat);
        }
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->PcPlayer->Playing());
    EXPECT_FALSE(form->PcPlayer->Stopping()) << "a repeated release is no release";
    EXPECT_EQ(opensAndFlushes(), before) << "a repeated press starts nothing again";

    sound->holdAt = SIZE_MAX;
    QTest::keyRelease(window.get(), Qt::Key_Space);
    ASSERT_TRUE(test::Eventually([&] {
        QCoreApplication::processEvents();
        return !form->PcPlayer->Playing();
    }));
    EXPECT_LT(sound->Size(), 400000u);
}

TEST_F(DropAndPlayTest, AHeldSpaceBarIsOnePressWhateverTheKeyRepeatDoes) {
    QByteArray ramp(200000, '\0');
    for (int i = 0; i < ramp.size(); ++i) ramp[i] = char(1 + i % 200);
    Drop(File("ramp.raw", ramp), window->WidgetOf(form->B1Group));
    ASSERT_EQ(form->Slots[3].Header.Phase1Len, 200000);
    QWidget* panel = window->WidgetOf(form->B1Paint);
    QTest::mouseMove(panel, panel->rect().center());
    QCoreApplication::processEvents();

    auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ", autoRepeat);
        QCoreApplication::sendEvent(window.get(), &e);
    };
    // The output holds after a few pieces, as a full buffer does, so the
    // sound cannot end by itself meanwhile.
    sound->holdAt = 4096;
    send(QEvent::KeyPress, false);
    ASSERT_TRUE(test::Eventually([&] { return sound->Size() > 0; }));
    // Key repeat on: release and press pairs flagged as repeats; platforms
    // that do not flag them send presses alone, or pairs unflagged.
    for (int i = 0; i < 20; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
        send(QEvent::KeyPress, false);
        send(QEvent::KeyRelease, false);
        send(QEvent::KeyPress, false);
        QCoreApplication::processEvents();
    }
    // No condition shows that nothing happened: wait longer than a release
    // waits for a repeat's press.
    QTest::qWait(100);
    EXPECT_TRUE(form->PcPlayer->Playing());
    EXPECT_FALSE(form->PcPlayer->Stopping()) << "no repeat counts as the release";
    EXPECT_EQ(sound->rates.size(), 1u) << "played once, not restarted";
    const auto heard = sound->Bytes();
    ASSERT_GE(heard.size(), 256u);
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 256, ramp.begin(),
                           [](std::uint8_t a, char b) { return a == std::uint8_t(b); }))
        << "the sound is heard from its first byte";

    sound->holdAt = SIZE_MAX;
    send(QEvent::KeyRelease, false);
    ASSERT_TRUE(test::Eventually([&] {
        QCoreApplication::processEvents();
        return !form->PcPlayer->Playing();
    }));
    EXPECT_LT(sound->Size(), 200000u) << "the release ends it";
}

}  // namespace
}  // namespace kx
