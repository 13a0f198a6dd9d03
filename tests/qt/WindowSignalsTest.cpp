// The window ends on SIGINT, SIGTERM and SIGHUP as the command line does:
// a download stops after the block under way, the module is left listening,
// the settings and recent projects are written, and the exit status is
// 128 + the signal. The window runs in a child process (off-screen) against
// kxvaze-sim, wired as the program's main wires it.
// Before any Qt header: its "slots" keyword would clash.
#include "support/ProjectWriter.h"

#include "app/MainForm.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"
#include "app/qt/SignalNotifier.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx::test {
namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The download's blocks reach the module as lines of 256 bytes.
int DataBlocks(const std::string& trace) {
    int n = 0;
    for (const auto& line : Lines(trace)) n += line.rfind("RX", 0) == 0 && line.size() == 2 + 3 * 256;
    return n;
}

// The window wired as the program's main wires it, in this (child)
// process: whenShown starts it, tick runs every 20 ms. With answerBoxes a
// hook answers every box and none is shown.
[[noreturn]] void RunWindow(const std::string& programDir, bool answerBoxes,
                            const std::function<void(TMainForm&)>& whenShown,
                            const std::function<void(TMainForm&)>& tick) {
    int argc = 1;
    char name[] = "kxvaze";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);
    TQtApplication app;
    if (answerBoxes)
        app.MessageHook = [](const TMessageBox& box) {
            std::fprintf(stderr, "message: %s\n", box.Text.c_str());
            return 0;
        };
    TMainForm form(app, TFormEnvironment{programDir, 1920, 1080});
    TQtMainWindow window(form);
    app.SetDialogParent(&window);
    form.OnTerminate = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    TSignalNotifier stopOnSignal([&form](int sig) { form.CloseOnSignal(sig); });
    window.OnFirstShow = [&] {
        form.FormShow();
        whenShown(form);
    };
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { tick(form); });
    ticks.start(20);
    window.show();
    qapp.exec();
    std::_Exit(99);
}

TEST(WindowSignals, ADownloadStopsAfterItsBlockAndTheSettingsAreWritten) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        const std::string trace = dir.File("sim.trace");
        TSimProcess sim({"--trace", trace});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        std::filesystem::create_directory(dir.File("program"));
        std::filesystem::create_directory(dir.File("config"));
        TestProject p;
        p.Slots[0] = OnePhase(600000, 0);
        const std::string project = dir.File("song.KXP");
        WriteProject(project, p);

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("KXVAZE_PORTS", ("1=" + sim.DevicePath()).c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // The program's folder is not its own to write in: the settings
            // go to the user's folder.
            ::chmod(dir.File("program").c_str(), 0555);
            bool started = false;
            // No one answers a dialog here: none may hold the ending up.
            RunWindow(
                dir.File("program"), true,
                [&](TMainForm& form) {
                    form.LoadProject(project);
                    form.ChoosePort(1);
                },
                [&](TMainForm& form) {
                    // Once the detection is over, as a user clicks.
                    if (started || !form.DownLoad.Enabled() || form.WaitDepth > 0) return;
                    started = true;
                    form.DownLoadClick(nullptr);
                });
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (DataBlocks(trace) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int before = DataBlocks(trace);
        ASSERT_GT(before, 0) << "the download never began";
        ::kill(pid, sig);
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the window did not end";
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        // Stopped after the block under way, far from its end, and the port
        // closed as the program leaves.
        const int after = DataBlocks(trace);
        EXPECT_LT(after, 600000 / 256 / 2) << "the download ran on";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto lines = Lines(trace);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("CLOSED", 0), 0u) << lines.back();
        // The settings of this run, the project among the recent ones.
        std::ifstream ini(dir.File("config/kxvaze/KX+Vaze.Ini"));
        const std::string settings{std::istreambuf_iterator<char>(ini), std::istreambuf_iterator<char>()};
        EXPECT_NE(settings.find("song.KXP"), std::string::npos) << settings;
        // The module listens: a new exchange is answered.
        EXPECT_EQ(sim.Stop(), 0);
    }
}

// An error box that no one answers does not hold the ending up: here the
// port is busy when the window chooses it, and the box saying so is open
// when the signal comes.
TEST(WindowSignals, AnOpenErrorBoxDoesNotHoldTheEndingUp) {
    TempDir dir;
    TSimProcess sim(std::vector<std::string>{});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    // This process holds the module's port: the window finds it busy.
    const int held = ::open(sim.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string shown = dir.File("box-shown");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("KXVAZE_PORTS", ("1=" + sim.DevicePath()).c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        RunWindow(
            dir.Path(), false, [](TMainForm& form) { form.ChoosePort(1); },
            [&](TMainForm&) {
                if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) std::ofstream(shown) << "shown\n";
            });
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(shown) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(shown)) << "the busy port's box never came";
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    const auto ending = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < ending)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(held);
    ASSERT_NE(done, 0) << "the window waited for an answer to its box";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

}  // namespace
}  // namespace kx::test
