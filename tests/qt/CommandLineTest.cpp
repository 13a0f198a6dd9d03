// kxvaze's command line: answers on the terminal, and opening a project
// with a port chosen, end to end against kxvaze-sim under the off-screen
// platform.
#include "cli/CliRun.h"
#include "files/ProjectFile.h"
#include "link/Commands.h"
#include "support/SimProcess.h"
#include "support/ProjectWriter.h"
#include "support/TempDir.h"
#include "support/WriteTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kx::test {
namespace {

TEST(KxvazeCommandLine, HelpVersionAndMistakesAnswerOnTheTerminal) {
    auto help = RunCli({"--help"}, "");
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("kxvaze [options] [FILE]"), std::string::npos) << help.Out;
    EXPECT_NE(help.Out.find("--port"), std::string::npos);

    auto version = RunCli({"--version"}, "");
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out.rfind("kxvaze ", 0), 0u) << version.Out;

    struct Row {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Row rows[] = {
        {{"--bogus"}, 1, "Unknown option 'bogus'"},
        // Qt's own options are not taken: the platform comes from QT_QPA_PLATFORM.
        {{"-platform", "x"}, 1, "Unknown option 'platform'"},
        {{"-h"}, 0, ""},
        // The same parser, texts and exit code as kxvaze-cli's.
        {{"--port", "LPT1"}, 2, "kxvaze: bad port \"LPT1\": give COM1..COM256, 1..256 or a device path\n"},
        {{"--port", "COM0"}, 2, "kxvaze: bad port \"COM0\": give COM1..COM256, 1..256 or a device path\n"},
        {{"--port", "257"}, 2, "kxvaze: bad port \"257\": give COM1..COM256, 1..256 or a device path\n"},
        {{"a.KXP", "b.KXP"}, 1, "one file at most"},
        {{"horn.wav"}, 2, "neither a project (.KXP) nor a sample (.KXS)"},
    };
    for (const Row& row : rows) {
        auto r = RunCli(row.args, "");
        EXPECT_EQ(r.ExitCode, row.exitCode) << row.args[0];
        EXPECT_NE(r.Err.find(row.message), std::string::npos) << r.Err;
    }
}

// An unknown platform ends the program with a message and exit 2, not Qt's
// abort.
TEST(KxvazeCommandLine, AnUnknownQtPlatformIsNamedNotAnAbort) {
    const char* before = std::getenv("QT_QPA_PLATFORM");
    const std::string saved = before ? before : "";
    ::setenv("QT_QPA_PLATFORM", "nonsense", 1);
    TempDir dir;
    auto r = RunCli({"--screenshot", dir.File("x.png")}, "");
    ::setenv("QT_QPA_PLATFORM", saved.c_str(), 1);
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
    EXPECT_EQ(r.TermSignal, 0);
    EXPECT_NE(r.Err.find("kxvaze: the Qt platform \"nonsense\" is not available here; available: "),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("offscreen"), std::string::npos) << r.Err;
}

// Started where there is no display (a text console, ssh without X): a
// message and exit 2, not Qt's abort.
TEST(KxvazeCommandLine, NoDisplayIsNamedNotAnAbort) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? v : "");
        ::unsetenv(name);
    }
    ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);  // no Wayland socket in it
    auto r = RunCli({}, "");
    for (const auto& [name, value] : saved)
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(r.TermSignal, 0) << r.Err;
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
    EXPECT_NE(r.Err.find("kxvaze: no display to show the window on"), std::string::npos) << r.Err;
}

TEST(KxvazeCommandLine, OpensTheProjectAndFindsTheModuleOnThePort) {
    TempDir dir;
    TSimProcess sim({"--trace", dir.File("trace")});
    ASSERT_TRUE(sim.Started()) << sim.Error();

    TestProject song;
    song.Slots[0] = OnePhase(3000, 0);
    const std::string project = dir.File("song.KXP");
    WriteProject(project, song);

    // Dialogs go to the error output with --screenshot: none may come.
    const std::string shot = dir.File("shot.png");
    auto r = RunCli({"--port", "COM1", "--screenshot", shot, project}, "1=" + sim.DevicePath());
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err.find("kxvaze: "), std::string::npos) << r.Err;
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
    sim.Stop();
    // The firmware is asked only after the module answered its identify.
    const auto rx = ReceivedBytes(ReadTrace(dir.File("trace")));
    EXPECT_EQ(rx, (std::vector<std::uint8_t>{kModuleIdentify, kFirmwareQuery}));

    // The file is really read: a broken one is refused with its message.
    WriteBytes(dir.File("broken.KXP"), {'R', 'I', 'F', 'F'});
    auto broken = RunCli({"--screenshot", shot, dir.File("broken.KXP")}, "");
    EXPECT_NE(broken.Err.find("Unkkown or not supported sample format!"), std::string::npos) << broken.Err;
}

TEST(KxvazeCommandLine, APortGivenByItsDevicePathIsChosen) {
    // Outside the table (which names no port here, or is the built-in one
    // that gives every number a device) and inside it.
    for (const char* ports : {"", "BUILT-IN", "5=SIM"}) {
        SCOPED_TRACE(ports);
        TempDir dir;
        TSimProcess sim({"--trace", dir.File("trace")});
        ASSERT_TRUE(sim.Started()) << sim.Error();
        std::string table = ports;
        if (auto at = table.find("SIM"); at != std::string::npos) table.replace(at, 3, sim.DevicePath());
        const std::vector<std::string> args = {"--port", sim.DevicePath(), "--screenshot", dir.File("shot.png")};
        std::vector<std::string> argv = {KX_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = table == "BUILT-IN" ? RunProgram(argv, std::nullopt) : RunCli(args, table);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Err.find("kxvaze: "), std::string::npos) << r.Err;
        sim.Stop();
        const auto rx = ReceivedBytes(ReadTrace(dir.File("trace")));
        EXPECT_EQ(rx, (std::vector<std::uint8_t>{kModuleIdentify, kFirmwareQuery}));
    }
}

// The picture is written by the same writer as every other file: each
// kind of target gets its answer, before the window is made where it can be.
TEST(KxvazeCommandLine, AScreenshotAnswersEveryKindOfTarget) {
    ForEachWriteTarget(
        ".png",
        [](const WriteTargetCase& c, const std::string& out) -> std::string {
            const CliResult r = RunCli({"--screenshot", out}, "");
            if (c.Error == 0) return r.ExitCode == 0 ? "" : r.Err;
            const std::string expected = "kxvaze: cannot write " + out + ": " + c.Reason + "\n";
            if (r.ExitCode != 2 || r.Err.find(expected) == std::string::npos)
                return std::to_string(r.ExitCode) + " " + r.Err;
            return "";
        },
        [](const std::string& png) { return png.size() > 8192 && png.rfind("\x89PNG", 0) == 0; });
}

}  // namespace
}  // namespace kx::test
