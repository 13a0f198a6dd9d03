// Ctrl-C, SIGTERM and SIGHUP at every stage of kxvaze-cli against
// kxvaze-sim: each ends the command with the signal's exit code, leaves the
// module listening, the port free, and the next run on it succeeds.
#include "cli/CliRun.h"
#include "files/ProjectFile.h"
#include "link/Commands.h"
#include "support/ProjectWriter.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <termios.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace kx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Whether the process has the device open: a time counted from then is a
// time within the exchange, however slowly the program started.
bool HoldsOpen(int pid, const std::string& device) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path want = fs::canonical(device, ec);
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (fs::read_symlink(fd.path(), ec) == want) return true;
    return false;
}

// The terminal settings of the device, read through an open of our own.
std::optional<termios> LineSettings(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    termios t{};
    const bool ok = tcgetattr(fd, &t) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return t;
}

bool SameLineSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int CountLines(const std::string& path, const std::string& line) {
    const auto lines = Lines(path);
    return int(std::count(lines.begin(), lines.end(), line));
}

bool Received(const std::string& trace, std::uint8_t b) {
    const Bytes rx = ReceivedBytes(ReadTrace(trace));
    return std::find(rx.begin(), rx.end(), b) != rx.end();
}

// Waits for a condition, with a bound far above what it needs.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 20000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A project whose A1 holds n audio bytes (and B2 m), the rest empty.
void WriteProject(const std::string& path, int n, int m = 0) {
    TestProject p;
    if (n > 0) p.Slots[0] = OnePhase(n, 0);
    if (m > 0) p.Slots[3] = OnePhase(m, 3);
    test::WriteProject(path, p);
}

class CliInterrupt : public ::testing::Test {
protected:
    void StartSim(std::vector<std::string> args = {}) {
        sim.reset();
        trace = dir.File("sim.trace");
        args.insert(args.end(), {"--trace", trace});
        sim = std::make_unique<TSimProcess>(args);
        ASSERT_TRUE(sim->Started()) << sim->Error();
    }
    CliResult Run(std::vector<std::string> args, const CliRunOptions& options = {}) {
        args.insert(args.begin(), {"--port", sim->DevicePath()});
        return RunCli(args, "", options);
    }
    // The module's side saw the program's last close.
    bool Closed(int times) { return WaitFor([&] { return CountClosed() >= times; }); }
    int CountClosed() {
        int n = 0;
        for (const auto& line : Lines(trace)) n += line.rfind("CLOSED", 0) == 0;
        return n;
    }
    // The port is free and the module listens: a detection succeeds.
    void ExpectNextRunWorks() {
        auto r = Run({"identify"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_NE(r.Out.find("memory: 1048576"), std::string::npos) << r.Out;
    }

    TempDir dir;
    std::string trace;
    std::unique_ptr<TSimProcess> sim;
};

struct MomentRow {
    const char* what;  // the test's name
    std::vector<std::string> simArgs;
    std::vector<std::string> command;
    int signal;
    int afterMs;            // since the port was opened; -1: by the trace
    std::uint8_t received;  // the byte the module has received by then
    int neverSent = -1;     // a byte the program must not send after the signal
};
void PrintTo(const MomentRow& c, std::ostream* os) { *os << c.what; }
// One test per moment: each waits for its own module.
class CliInterruptAt : public CliInterrupt, public ::testing::WithParamInterface<MomentRow> {};

TEST_P(CliInterruptAt, TheDetectionOrPlaying) {
    const MomentRow& row = GetParam();
    StartSim(row.simArgs);
    std::optional<Clock::time_point> opened;
    int pid = -1;
    CliRunOptions o;
    o.OnStarted = [&](int started) { pid = started; };
    o.InterruptWhen = [&](const std::string&) {
        if (row.afterMs >= 0) {
            if (!opened && HoldsOpen(pid, sim->DevicePath())) opened = Clock::now();
            return opened && Clock::now() - *opened >= std::chrono::milliseconds(row.afterMs);
        }
        return Received(trace, row.received);
    };
    o.Signals = {row.signal};
    auto r = Run(row.command, o);
    EXPECT_EQ(r.ExitCode, 128 + row.signal) << r.Err;
    EXPECT_NE(r.Err.find("kxvaze-cli: interrupted"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("Module not found"), std::string::npos) << r.Err;
    ASSERT_TRUE(Closed(1));
    // A module that was playing was told to stop.
    const Bytes rx = ReceivedBytes(ReadTrace(trace));
    if (row.neverSent >= 0) {
        EXPECT_EQ(std::count(rx.begin(), rx.end(), row.neverSent), 0) << Hex(rx);
    }
    if (std::find(rx.begin(), rx.end(), *TestPlay(1)) != rx.end()) {
        EXPECT_EQ(rx.back(), *TestStop(1)) << Hex(rx);
        EXPECT_NE(r.Out.find("stopped A1"), std::string::npos) << r.Out;
    }
    ExpectNextRunWorks();
}

INSTANTIATE_TEST_SUITE_P(
    CliInterrupt, CliInterruptAt,
    ::testing::Values(
        // An old firmware leaves the firmware query unanswered: the
        // detection is still waiting then.
        MomentRow{"At100ms", {"--no-firmware"}, {"identify"}, SIGINT, 100, 0},
        MomentRow{"At1s", {"--no-firmware"}, {"identify"}, SIGINT, 1000, 0},
        MomentRow{"At3sPlayingOrAboutTo", {}, {"play", "A1", "--seconds", "20"}, SIGINT, 3000, 0},
        // The wait ends at once: the module is not asked for its firmware.
        MomentRow{"TheIdentifyReplyAwaited", {"--identify-delay", "2500"}, {"identify"}, SIGINT, -1,
                  kModuleIdentify, kFirmwareQuery},
        MomentRow{"TheFirmwareTextAwaited", {"--no-firmware"}, {"identify"}, SIGINT, -1, kFirmwareQuery},
        MomentRow{"SigtermTheFirmwareTextAwaited", {"--no-firmware"}, {"identify"}, SIGTERM, -1, kFirmwareQuery},
        MomentRow{"SighupTheFirmwareTextAwaited", {"--no-firmware"}, {"identify"}, SIGHUP, -1, kFirmwareQuery},
        MomentRow{"Playing", {}, {"play", "A1", "--seconds", "20"}, SIGINT, -1, *TestPlay(1)}),
    [](const ::testing::TestParamInfo<MomentRow>& info) { return std::string(info.param.what); });

// A paced module and a project of about seven seconds at the line rate
// (B2 one block); one test per moment of the transfer.
class CliInterruptDuringTransfer : public CliInterrupt {
protected:
    void SetUp() override {
        StartSim({"--paced"});
        WriteProject(project, 40000, 100);
    }
    // The download's blocks are lines of 256 bytes; a lone block request is
    // an upload's (the verify's read-back too).
    int DataBlocks() {
        int n = 0;
        for (const auto& line : Lines(trace)) n += line.rfind("RX", 0) == 0 && line.size() == 2 + 3 * 256;
        return n;
    }
    int BlockRequests() { return CountLines(trace, "RX 2A"); }
    // The module holds the project; the port is closed again.
    void DownloadFirst() {
        auto r = Run({"download", project});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        ASSERT_TRUE(Closed(1));
    }
    const std::string project = dir.File("p.KXP");
    const std::string back = dir.File("back.KXP");
};

TEST_F(CliInterruptDuringTransfer, ADownloadAfterABlock) {
    auto r = Run({"download", project}, {.InterruptWhen = [&](const std::string&) { return DataBlocks() > 0; }});
    EXPECT_EQ(r.ExitCode, 130) << r.Err;
    EXPECT_NE(r.Err.find("kxvaze-cli: interrupted: the download stopped after the block under way"),
              std::string::npos)
        << r.Err;
    ASSERT_TRUE(Closed(1));
    ExpectNextRunWorks();
}

// The read-back of --verify, after a block came back: the slot's read is
// ended (ReadEnd) before the port closes.
TEST_F(CliInterruptDuringTransfer, TheReadBackOfVerifyEndsTheSlotsRead) {
    auto r = Run({"download", project, "--verify"},
                 {.InterruptWhen = [&](const std::string&) { return BlockRequests() > 0; }});
    EXPECT_EQ(r.ExitCode, 130) << r.Err;
    EXPECT_NE(r.Err.find("kxvaze-cli: interrupted: the download is complete; its check stopped"), std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Out.find("verified"), std::string::npos) << r.Out;
    ASSERT_TRUE(Closed(1));
    Bytes rx = ReceivedBytes(ReadTrace(trace));
    EXPECT_EQ(rx.back(), kReadEnd) << Hex(rx);
    ExpectNextRunWorks();
}

// An upload: nothing is saved, no file is left behind.
TEST_F(CliInterruptDuringTransfer, AnUploadSavesNothing) {
    DownloadFirst();
    const int before = BlockRequests();
    auto r = Run({"upload", back}, {.InterruptWhen = [&](const std::string&) { return BlockRequests() > before; }});
    EXPECT_EQ(r.ExitCode, 130) << r.Err;
    EXPECT_NE(r.Err.find("kxvaze-cli: interrupted: the upload stopped after the block under way; nothing saved"),
              std::string::npos)
        << r.Err;
    ASSERT_TRUE(Closed(2));
    Bytes rx = ReceivedBytes(ReadTrace(trace));
    EXPECT_EQ(rx.back(), kReadEnd) << Hex(rx);
    EXPECT_FALSE(std::filesystem::exists(back));
    ExpectNextRunWorks();
}

// At the save: B2's last block has come back. Either the upload was still
// under way (nothing saved) or it was complete and is saved whole; no
// temporary file is left either way.
TEST_F(CliInterruptDuringTransfer, AtTheSaveTheFileIsWholeOrAbsent) {
    DownloadFirst();
    auto r = Run({"upload", back}, {.InterruptWhen = [&](const std::string&) {
                                        const auto lines = Lines(trace);
                                        return std::find(lines.begin(), lines.end(), "RX 52 03") != lines.end() &&
                                               lines.back().rfind("TX FF 00", 0) == 0;
                                    }});
    if (r.ExitCode == 0) {
        EXPECT_NE(r.Out.find("saved: " + back), std::string::npos) << r.Out;
        EXPECT_EQ(r.Err.find("interrupted"), std::string::npos) << r.Err;
        std::ifstream in(back, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), {});
        TMemorySource saved(file);
        EXPECT_TRUE(ReadProjectFile(saved, 1 << 24).Ok());
    } else {
        EXPECT_EQ(r.ExitCode, 130) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(back));
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (e.path().filename() != "sim.trace" && e.path().filename() != "p.KXP" && e.path() != back)
            left.push_back(e.path().filename());
    EXPECT_TRUE(left.empty()) << left.front();
    ASSERT_TRUE(Closed(2));
    ExpectNextRunWorks();
}

// The signal's way out closes the port as any other: the terminal settings
// the program changed at open are put back.
TEST_F(CliInterrupt, ASignalMidDownloadLeavesTheLineSettingsAsFound) {
    StartSim({"--paced"});
    const auto found = LineSettings(sim->DevicePath());
    ASSERT_TRUE(found);
    ASSERT_TRUE(Closed(1));
    const std::string project = dir.File("p.KXP");
    WriteProject(project, 40000);
    auto r = Run({"download", project}, {.InterruptWhen = [&](const std::string&) {
                     // Read through the simulator's trace: a data block is under way.
                     for (const auto& line : Lines(trace))
                         if (line.rfind("RX", 0) == 0 && line.size() == 2 + 3 * 256) return true;
                     return false;
                 }});
    EXPECT_EQ(r.ExitCode, 130) << r.Err;
    ASSERT_TRUE(Closed(2));
    const auto after = LineSettings(sim->DevicePath());
    ASSERT_TRUE(after);
    EXPECT_TRUE(SameLineSettings(*found, *after));
}

TEST_F(CliInterrupt, ASignalAfterTheLastAnswerInterruptsNothing) {
    // The signal comes while the answer to A3's end, the download's last
    // exchange, is awaited (the module takes a second): after the last stop
    // point. The download is complete, and said so.
    StartSim({"--paced", "--slot-end-delay", "1000"});
    const std::string project = dir.File("p.KXP");
    WriteProject(project, 0);
    auto r = Run({"download", project}, {.InterruptWhen = [&](const std::string&) {
                                             const auto lines = Lines(trace);
                                             const auto a3 = std::find_if(lines.begin(), lines.end(), [](auto& l) {
                                                 return l.rfind("RX 50 04", 0) == 0;
                                             });
                                             return std::find(a3, lines.end(), "RX 00") != lines.end();
                                         }});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err.find("interrupted"), std::string::npos) << r.Err;
}

TEST_F(CliInterrupt, ReadEndReachesTheModuleAfterEveryInterruptedUpload) {
    StartSim({"--paced"});
    const std::string project = dir.File("p.KXP");
    WriteProject(project, 8000);
    ASSERT_EQ(Run({"download", project}).ExitCode, 0);
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE(run);
        const int closed = CountClosed();
        const int before = CountLines(trace, "RX 2A");
        auto r = Run({"upload", dir.File("back.KXP")},
                     {.InterruptWhen = [&](const std::string&) { return CountLines(trace, "RX 2A") > before; }});
        EXPECT_EQ(r.ExitCode, 130) << r.Err;
        ASSERT_TRUE(Closed(closed + 1));
        // What came after this run's last block request: the read's end.
        const auto lines = Lines(trace);
        const auto last = std::find(lines.rbegin(), lines.rend(), "RX 2A");
        ASSERT_NE(last, lines.rend());
        bool readEnd = false;
        for (auto it = last.base(); it != lines.end(); ++it)
            if (it->rfind("RX", 0) == 0 && it->find(" 21") != std::string::npos) readEnd = true;
        EXPECT_TRUE(readEnd) << "no ReadEnd after the last block request of run " << run;
    }
}

TEST_F(CliInterrupt, ASecondCtrlCEndsTheProgramAtOnce) {
    // The module stops answering after two blocks: the first Ctrl-C waits
    // for an answer that does not come, the second does not wait.
    StartSim({"--paced", "--stop-after", "2"});
    const std::string project = dir.File("p.KXP");
    WriteProject(project, 20000);
    const auto twoBlocksAnswered = [&](const std::string&) {
        int n = 0;
        for (const auto& line : Lines(trace)) n += line.rfind("RX", 0) == 0 && line.size() == 2 + 3 * 256;
        return n >= 2;
    };
    auto r = Run({"download", project}, {.InterruptWhen = twoBlocksAnswered, .Signals = {SIGINT, SIGINT}});
    EXPECT_EQ(r.TermSignal, SIGINT) << "exit " << r.ExitCode << ": " << r.Err;
    // It died holding the port: the module's side ends that claim, as a
    // device's last close does, and the next run finds the port free.
    ASSERT_TRUE(Closed(1));
    ExpectNextRunWorks();
}

TEST_F(CliInterrupt, APortLeftClaimedByAKilledProgramIsFreeAgain) {
    StartSim();
    const std::string ports = "1=" + sim->DevicePath();
    std::string listedWhileHeld;
    CliRunOptions o;
    o.InterruptWhen = [&](const std::string&) {
        if (!Received(trace, *TestPlay(1))) return false;
        listedWhileHeld = RunCli({"ports", "--all"}, ports).Out;
        return true;
    };
    o.Signals = {SIGKILL};
    auto r = Run({"play", "A1", "--seconds", "60"}, o);
    EXPECT_EQ(r.TermSignal, SIGKILL);
    EXPECT_NE(listedWhileHeld.find("busy"), std::string::npos) << listedWhileHeld;
    EXPECT_EQ(listedWhileHeld.find("available"), std::string::npos) << listedWhileHeld;

    ASSERT_TRUE(Closed(1));
    const auto lines = Lines(trace);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CLOSED CLAIM-ENDED"), lines.end());
    const std::string listed = RunCli({"ports", "--all"}, ports).Out;
    EXPECT_NE(listed.find("available"), std::string::npos) << listed;
    ExpectNextRunWorks();
}

}  // namespace
}  // namespace kx::test
