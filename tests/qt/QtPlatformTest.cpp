// The Qt realisation of the toolkit seam, the device watcher and the key
// codes.
#include "app/qt/DeviceWatcher.h"
#include "app/qt/KeyCodes.h"
#include "app/qt/QtApplication.h"

#include "QtTestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace kx {
namespace {

// Handles messages until pred() holds or about timeoutMs passed.
bool RunUntil(TApplication& app, const std::function<bool()>& pred, int timeoutMs) {
    long long end = TApplication::NowMs() + timeoutMs;
    bool timedOut = false;
    TimerId guard = app.StartTimer(unsigned(timeoutMs), [&] { timedOut = true; });
    while (!pred() && !timedOut && TApplication::NowMs() < end + 1000) app.HandleMessage();
    app.StopTimer(guard);
    return pred();
}

TEST(QtApplicationTest, ACallFromAnotherThreadRunsOnTheEventLoopAndWakesAWait) {
    TQtApplication app;
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        bool ok = app.Synchronize(&app, [&] { ran = true; });
        returned = ok;
    });
    EXPECT_TRUE(RunUntil(app, [&] { return returned.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(QtApplicationTest, TimersRepeatUntilStoppedEvenFromTheirOwnHandler) {
    TQtApplication app;
    int fired = 0;
    TimerId id = 0;
    id = app.StartTimer(5, [&] {
        if (++fired == 3) app.StopTimer(id);
    });
    EXPECT_TRUE(RunUntil(app, [&] { return fired == 3; }, 5000));
    TimerId settle = app.StartTimer(50, [] {});
    bool done = false;
    TimerId end = app.StartTimer(60, [&] { done = true; });
    RunUntil(app, [&] { return done; }, 5000);
    app.StopTimer(settle);
    app.StopTimer(end);
    EXPECT_EQ(fired, 3);
}

// A transfer runs inside a click and starts and stops a timer per block;
// stopped timers must not wait for the outermost event loop to be freed.
TEST(QtApplicationTest, StoppedTimersAreFreedAtOnce) {
    TQtApplication app;
    for (int i = 0; i < 100; ++i) app.StopTimer(app.StartTimer(1000, [] {}));
    app.ProcessMessages();
    EXPECT_EQ(app.TimerObjectCount(), 0u);

    TimerId id = 0;
    bool stopped = false;
    id = app.StartTimer(1, [&] {
        app.StopTimer(id);  // its own handler is running: freed afterwards
        stopped = true;
    });
    EXPECT_TRUE(RunUntil(app, [&] { return stopped; }, 5000));
}

TEST(QtApplicationTest, WakeEndsABlockedHandleMessage) {
    TQtApplication app;
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        app.Wake();
    });
    long long start = TApplication::NowMs();
    app.HandleMessage();  // nothing else is due: only the wake ends it
    EXPECT_LT(TApplication::NowMs() - start, 5000);
    waker.join();
}

TEST(QtApplicationTest, DialogsCanBeAnsweredByHooks) {
    TQtApplication app;
    TMessageBox seen;
    app.MessageHook = [&](const TMessageBox& b) {
        seen = b;
        return 0;
    };
    app.FileHook = [](const TFileDialog& d, bool save) -> std::optional<std::string> {
        return save ? std::nullopt : std::optional<std::string>(d.Title);
    };
    TMessageBox box;
    box.Text = "text";
    box.Caption = "Error       ";
    EXPECT_EQ(app.ShowMessage(box), 0);
    EXPECT_EQ(seen.Caption, "Error       ");
    TFileDialog dialog;
    dialog.Title = "Select phase 1        ";
    EXPECT_EQ(app.OpenFile(dialog), "Select phase 1        ");
    dialog.Title = "x";
    EXPECT_EQ(app.SaveFile(dialog), std::nullopt);
}

TEST(QtApplicationTest, FiltersAndLineEnds) {
    EXPECT_EQ(QtNameFilters("Sound files        |*.wav;*.raw;*.pcm|Sample files       |*.KXS"),
              (QStringList{"Sound files (*.wav *.raw *.pcm)", "Sample files (*.KXS)"}));
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    EXPECT_EQ(QtMessageText("a\rb\r\rc\r\nd"), QString("a\nb\n\nc\nd"));
}

TEST(DeviceWatcherTest, AnEntryMadeOrRemovedGivesOneNoticePerBurst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TQtApplication app;
    int notices = 0;
    TDeviceWatcher watcher(dir.path(), [&] { ++notices; }, 50);
    ASSERT_TRUE(watcher.Watching());

    for (const char* name : {"ttyUSB0", "ttyUSB1", "serial-by-id"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(RunUntil(app, [&] { return notices > 0; }, 5000));
    bool quiet = false;
    TimerId t = app.StartTimer(200, [&] { quiet = true; });
    RunUntil(app, [&] { return quiet; }, 5000);
    app.StopTimer(t);
    EXPECT_EQ(notices, 1);

    ASSERT_TRUE(QFile::remove(dir.filePath("ttyUSB0")));
    EXPECT_TRUE(RunUntil(app, [&] { return notices == 2; }, 5000));
}

TEST(DeviceWatcherTest, AFolderThatCannotBeWatchedGivesNoNotices) {
    TDeviceWatcher watcher("/no/such/folder", [] {});
    EXPECT_FALSE(watcher.Watching());
}

TEST(KeyCodesTest, QtKeysAsVirtualKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        unsigned short vk;
    };
    const Case cases[] = {
        {Qt::Key_0, Qt::NoModifier, 0x30},     {Qt::Key_0, Qt::KeypadModifier, 0x60},
        {Qt::Key_9, Qt::NoModifier, 0x39},     {Qt::Key_A, Qt::ShiftModifier, 0x41},
        {Qt::Key_Up, Qt::NoModifier, 0x26},    {Qt::Key_PageDown, Qt::NoModifier, 0x22},
        {Qt::Key_Home, Qt::NoModifier, 0x24},  {Qt::Key_F13, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.key, c.mods), c.vk) << c.key;
}

}  // namespace
}  // namespace kx
