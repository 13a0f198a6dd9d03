// The Qt realisation of the toolkit seam, the device watcher and the key
// codes.
#include "app/qt/DeviceWatcher.h"
#include "app/qt/KeyCodes.h"
#include "app/qt/QtApplication.h"

#include "QtTestMain.h"
#include "serial/PortFolderWatch.h"
#include "serial/RecordedTtyEvents.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <thread>

namespace kx {
namespace {

// Handles messages until pred() holds or about timeoutMs passed.
bool RunUntil(TApplication& app, const std::function<bool()>& pred, int timeoutMs) {
    // The clock is a second limit behind the guard timer. With 5000 ms the timer ends the loop
    // after about 5 seconds; the clock ends it at 6 seconds, but is looked at only between
    // messages.
    long long end = TApplication::NowMs() + timeoutMs;
    bool timedOut = false;
    // HandleMessage may block while nothing is due, so this timer both marks the timeout and gives
    // the loop something to wake up for.
    TimerId guard = app.StartTimer(unsigned(timeoutMs), [&] { timedOut = true; });
    while (!pred() && !timedOut && TApplication::NowMs() < end + 1000) app.HandleMessage();
    // The guard's handler writes to the local timedOut, so the timer must be gone before this
    // function returns.
    app.StopTimer(guard);
    // Asking once more lets a condition that came true with the last message count, even when the
    // time ran out with it.
    return pred();
}

TEST(QtApplicationTest, ACallFromAnotherThreadRunsOnTheEventLoopAndWakesAWait) {
    TQtApplication app;
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        bool ok = app.Synchronize(&app, [&] { ran = true; });
        // returned turns true only if Synchronize reports success, so a refused call shows up as a
        // timeout in RunUntil.
        returned = ok;
    });
    // The worker's call is to run on this thread's event loop, so messages are handled before the
    // join. Joining first would leave no loop running to serve the call.
    EXPECT_TRUE(RunUntil(app, [&] { return returned.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(QtApplicationTest, TimersRepeatUntilStoppedEvenFromTheirOwnHandler) {
    TQtApplication app;
    int fired = 0;
    // Declared before StartTimer because the handler captures it by reference and reads the value
    // assigned once StartTimer has returned.
    TimerId id = 0;
    id = app.StartTimer(5, [&] {
        if (++fired == 3) app.StopTimer(id);
    });
    EXPECT_TRUE(RunUntil(app, [&] { return fired == 3; }, 5000));
    // After the third shot the loop runs on for about 60 ms, twelve times the 5 ms interval, so a
    // timer that survived its own stop would push fired past 3.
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
    // The timers are stopped long before their 1000 ms are up, so no handler runs; the count after
    // one ProcessMessages shows whether the timer objects themselves are gone.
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
        // The pause gives the main thread time to block in HandleMessage first. The limit checked
        // below is far wider than 50 ms so that a slow machine does not fail the test.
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
    // The hook answers in place of a dialog and keeps a copy of the box, which shows that the
    // caption arrives with its trailing spaces intact.
    app.MessageHook = [&](const TMessageBox& b) {
        seen = b;
        return 0;
    };
    // Echoing the title for an open and giving nullopt for a save tells the two calls apart by
    // their results; nullopt is what a cancelled dialog looks like to the caller.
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

// Enter presses the box's default button; without one, the first.
TEST(QtApplicationTest, EnterAnswersWithTheDefaultButton) {
    TQtApplication app;
    // DefaultButton is an index into Buttons: 1 is mbNo, and -1 names no default, where Enter is
    // expected to give index 0, mbYes.
    for (int defaultButton : {1, -1}) {
        TMessageBox box;
        box.Text = "Stop it?";
        box.Type = TMsgDlgType::mtConfirmation;
        box.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
        box.DefaultButton = defaultButton;
        // ShowMessage does not return until the box is answered, so the key press has to come from
        // a timer that fires while the box is open.
        QTimer enter;
        int tries = 0;
        QObject::connect(&enter, &QTimer::timeout, [&] {
            // Until the box is on screen there is no active modal dialog, and the tick passes
            // without counting as a try.
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            // A box that Enter does not answer is closed unanswered.
            if (++tries > 100) dlg->reject();
            else QTest::keyClick(dlg, Qt::Key_Return);
        });
        // At 20 ms a tick, 100 tries give the box about two seconds to react to Enter before it is
        // rejected, which keeps a failure from hanging the test.
        enter.start(20);
        EXPECT_EQ(app.ShowMessage(box), defaultButton < 0 ? 0 : defaultButton) << defaultButton;
    }
}

TEST(QtApplicationTest, FiltersAndLineEnds) {
    // The padding after a label is dropped and the semicolons between patterns become spaces, the
    // form Qt expects inside the brackets.
    EXPECT_EQ(QtNameFilters("Sound files        |*.wav;*.raw;*.pcm|Sample files       |*.KXS"),
              (QStringList{"Sound files (*.wav *.raw *.pcm)", "Sample files (*.KXS)"}));
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    // A lone \r becomes one line break, so \r\r gives two, while the pair \r\n counts as a single
    // break.
    EXPECT_EQ(QtMessageText("a\rb\r\rc\r\nd"), QString("a\nb\n\nc\nd"));
}

// Plays udev: recorded events written to a pipe, decoded as the monitor
// decodes what it receives.
class RecordedEventSource : public TTtyEventSource {
public:
    RecordedEventSource() {
        int fds[2];
        // O_NONBLOCK makes read fail on an empty pipe instead of waiting, which is what ends the
        // loop in Receive.
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            read_ = fds[0];
            write_ = fds[1];
        }
    }
    ~RecordedEventSource() override {
        ::close(read_);
        ::close(write_);
    }
    int Fd() const override { return read_; }
    std::vector<TTtyEvent> Receive() override {
        std::string text;
        char buf[4096];
        // Reads until the pipe is empty and parses the text as a whole. An event cut between two
        // calls would not be joined, so the test writes complete events with a single write.
        for (ssize_t n; (n = ::read(read_, buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
        std::vector<TTtyEvent> events;
        for (const auto& props : test::ParseRecordedEvents(text))
            if (auto e = DecodeTtyEvent(props)) events.push_back(*e);
        return events;
    }
    // The descriptor still belongs to this object, which closes it in its destructor; a caller may
    // write to it only while the source lives.
    int WriteEnd() const { return write_; }

private:
    // Both stay -1 if the pipe cannot be made; Fd then reports -1, and the ASSERT on Watching in
    // the tests is there to stop them at that point.
    int read_ = -1, write_ = -1;
};

// The recorded events whose DEVNAME is one of the given devices.
std::string Recorded(const std::vector<std::string>& devices, const std::string& action) {
    std::string out;
    for (const auto& props : test::ParseRecordedEvents(test::kRecordedTtyEvents)) {
        auto name = props.find("DEVNAME");
        auto act = props.find("ACTION");
        // An event that lacks either property cannot be matched and is skipped before its values
        // are read.
        if (name == props.end() || act == props.end() || act->second != action) continue;
        if (std::find(devices.begin(), devices.end(), name->second) == devices.end()) continue;
        // Writes the event back as KEY=value lines closed by an empty line, the form that Receive
        // parses again at the other end of the pipe.
        for (const auto& [k, v] : props) out += k + "=" + v + "\n";
        out += "\n";
    }
    return out;
}

// ASSERT_EQ returns from the function it stands in, which is why this is a void function; a failed
// write ends Send but not the test that called it.
void Send(int fd, const std::string& text) { ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size())); }

TEST(DeviceWatcherTest, SerialLinesComingOrGoingGiveOneNoticePerBurst) {
    TQtApplication app;
    auto source = std::make_unique<RecordedEventSource>();
    // Fetched now because the source is moved into the watcher below and can no longer be reached
    // through this pointer.
    const int feed = source->WriteEnd();
    int notices = 0;
    constexpr int kSettleMs = 250;
    TDeviceWatcher watcher(std::move(source), [&] { ++notices; }, kSettleMs);
    ASSERT_TRUE(watcher.Watching());

    // Keeps the event loop running for ms milliseconds, so that a late or surplus notice has the
    // chance to arrive; a plain sleep would hold back the watcher as well.
    auto quietFor = [&](int ms) {
        bool quiet = false;
        TimerId t = app.StartTimer(unsigned(ms), [&] { quiet = true; });
        RunUntil(app, [&] { return quiet; }, 5000);
        app.StopTimer(t);
    };

    // A four-port adapter announces its lines one by one, each 100 ms after
    // the last: longer in all than the quiet time, never that long between
    // two. One notice, after the last.
    const std::string lines[] = {Recorded({"/dev/ttyUSB0"}, "add"), Recorded({"/dev/ttyACM0"}, "add"),
                                 Recorded({"/dev/ttyUSB0"}, "add"), Recorded({"/dev/ttyACM0"}, "add")};
    std::size_t sent = 0;
    int noticesWhileSending = 0;
    TimerId feeder = app.StartTimer(100, [&] {
        if (sent < std::size(lines)) {
            // Sampled just before a line goes out, so its last value tells whether a notice had
            // come before the fourth line was sent.
            noticesWhileSending = notices;
            Send(feed, lines[sent++]);
        }
    });
    EXPECT_TRUE(RunUntil(app, [&] { return notices > 0; }, 5000));
    app.StopTimer(feeder);
    EXPECT_EQ(sent, std::size(lines)) << "the notice came before the burst was over";
    EXPECT_EQ(noticesWhileSending, 0);
    // Two quiet times, 500 ms, are enough for a second notice from the same burst to show itself.
    quietFor(2 * kSettleMs);
    EXPECT_EQ(notices, 1);

    // A virtual console changing or appearing is no serial line.
    Send(feed, Recorded({"/dev/tty7", "/dev/ttyprintk"}, "change") + Recorded({"/dev/ttyprintk"}, "add"));
    quietFor(2 * kSettleMs);
    EXPECT_EQ(notices, 1);

    Send(feed, Recorded({"/dev/ttyUSB0"}, "remove"));
    EXPECT_TRUE(RunUntil(app, [&] { return notices == 2; }, 5000));
}

// Links and pseudo-terminals have no udev events: the folders of the port
// table tell when one appears or goes, beside udev.
TEST(DeviceWatcherTest, ALinkInThePortTableComingOrGoingGivesANotice) {
    TQtApplication app;
    QTemporaryDir dir;
    const std::string link = dir.filePath("ttyKX").toStdString();
    const std::vector<TComPortEntry> table{{1, link}};
    std::vector<std::unique_ptr<TTtyEventSource>> sources;
    // This source gets no data here; it stands in for a udev monitor that stays silent while the
    // folder watch beside it reports.
    sources.push_back(std::make_unique<RecordedEventSource>());
    sources.push_back(MakePortFolderWatch(PortFolders(table), table));
    int notices = 0;
    TDeviceWatcher watcher(std::move(sources), [&] { ++notices; }, 50);
    ASSERT_TRUE(watcher.Watching());

    // The target need not be a serial line: what counts is that the name listed in the table
    // appears in the folder.
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    // The first notice has to arrive before the link is removed. Otherwise both changes could fall
    // within one 50 ms quiet time and be reported together.
    EXPECT_TRUE(RunUntil(app, [&] { return notices == 1; }, 5000));
    ASSERT_EQ(::unlink(link.c_str()), 0);
    EXPECT_TRUE(RunUntil(app, [&] { return notices == 2; }, 5000));
    // Other names in that folder are none of its business.
    QFile other(dir.filePath("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    bool quiet = false;
    // 300 ms is six times the watcher's quiet time, so a notice for notes.txt would have come by
    // then.
    TimerId t = app.StartTimer(300, [&] { quiet = true; });
    RunUntil(app, [&] { return quiet; }, 5000);
    app.StopTimer(t);
    EXPECT_EQ(notices, 2);
}

TEST(DeviceWatcherTest, NoSourceGivesNoNotices) {
    class Silent : public TTtyEventSource {
        // A descriptor of -1 means there is nothing to wait on, and the watcher must say so
        // through Watching.
        int Fd() const override { return -1; }
        std::vector<TTtyEvent> Receive() override { return {}; }
    };
    TDeviceWatcher watcher(std::make_unique<Silent>(), [] {});
    EXPECT_FALSE(watcher.Watching());
}

TEST(KeyCodesTest, QtKeysAsVirtualKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        unsigned short vk;
    };
    // The modifiers matter for digits: 0 on the main row is 0x30 but 0x60 on the keypad. Shift
    // leaves a letter's code unchanged, and a key without a mapping, here F13, gives 0.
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
