// kxvaze-cli download and upload end to end: the built program against
// kxvaze-sim, projects written and read with the program's own file code.
#include "cli/CliRun.h"
#include "PtyPair.h"
#include "files/ProjectFile.h"
#include "link/DownloadPlan.h"
#include "support/ProjectWriter.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"
#include "support/WriteTargets.h"
#include "model/SlotNames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include <array>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the module stores of a slot: its image as the download sends it
// (A1 with a servo byte opening every 256-byte block), an empty slot as
// its end byte alone.
Bytes Stored(const TestProject& p, int slot) {
    const TestSlot& s = p.Slots[std::size_t(slot - 1)];
    if (s.Header.Phase1Len == 0) return {0x00};
    Bytes b = s.Image;
    if (slot == 1)
        for (std::size_t i = 0; i < b.size(); i += 256)
            if (b[i] != 0x00 && b[i] != 0xFF) b[i] = ServoByteToSend(p.Curve[i / 256]);
    return b;
}

class CliTransfer : public ::testing::Test {
protected:
    void StartSim(std::vector<std::string> args = {}) {
        sim = std::make_unique<TSimProcess>(args);
        ASSERT_TRUE(sim->Started()) << sim->Error();
    }
    CliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", sim->DevicePath()});
        return RunCli(args, "");
    }

    // Checks a project uploaded after the download of `sent`: every slot
    // uploaded holds what the module stored.
    void ExpectStoredIn(const std::string& path, const TestProject& sent, bool switchControl) {
        const Bytes file = ReadBytes(path);
        TMemorySource source(file);
        const LoadedProject back = ReadProjectFile(source, 1 << 24);
        ASSERT_TRUE(back.Ok()) << path;
        const std::uint8_t switchFunction = sent.Slots[0].Header.SwitchFunction;  // A1's, sent with every slot
        for (int k = 1; k <= kSlotCount; ++k) {
            SCOPED_TRACE(SlotName(k));
            const SampleHeader& want = sent.Slots[std::size_t(k - 1)].Header;
            const SampleHeader& got = back.Headers[std::size_t(k - 1)];
            if (k == 5 && !switchControl) {
                // "Upload all samples" leaves A3 alone in memory control.
                EXPECT_EQ(got.TotalLen, 0);
                continue;
            }
            EXPECT_EQ(got.Phase1Len, want.Phase1Len);
            EXPECT_EQ(got.Phase2Len, want.Phase2Len);
            EXPECT_EQ(got.Phase3Len, want.Phase3Len);
            EXPECT_EQ(got.ThreePhases, want.ThreePhases);
            EXPECT_EQ(got.Loop, want.Loop);
            EXPECT_EQ(got.Rate8k, want.Rate8k);
            EXPECT_EQ(got.Momentary, want.Momentary);
            EXPECT_EQ(got.SwitchFunction, switchFunction);
            EXPECT_EQ(got.SwitchControl, switchControl ? 1 : 0);
            const Bytes stored = Stored(sent, k);
            const Bytes& image = back.Images[std::size_t(k - 1)];
            ASSERT_GE(image.size(), stored.size());
            EXPECT_EQ(Hex(Bytes(image.begin(), image.begin() + std::ptrdiff_t(stored.size()))), Hex(stored));
            if (k == 1) {
                for (std::size_t b = 0; b * 256 < stored.size(); ++b)
                    EXPECT_EQ(back.ServoCurve[b], stored[b * 256]) << "block " << b;
            }
        }
    }

    TempDir dir;
    std::unique_ptr<TSimProcess> sim;
};

TEST_F(CliTransfer, DownloadThenUploadGivesBackWhatTheModuleStores) {
    struct Case {
        const char* name;
        TestProject project;
    };
    std::vector<Case> cases;
    {
        TestProject p;
        p.Slots[0] = OnePhase(300, 0);
        p.Slots[1] = OnePhase(5, 9, true);
        p.Slots[2] = OnePhase(1000, 4);
        p.Slots[2].Header.Rate8k = p.Slots[3].Header.Rate8k = 1;  // channel B at 8 kHz
        cases.push_back({"one phase", p});
    }
    {
        TestProject p;
        p.Slots[0] = ThreePhases(10, 20, 30);
        p.Slots[1] = OnePhase(40, 3, true);
        p.Slots[2] = ThreePhases(300, 2, 700);  // phases across block borders
        p.Slots[3] = OnePhase(255, 5);          // end byte closes the first block
        cases.push_back({"three phases", p});
    }
    {
        TestProject p;
        p.Slots[0] = OnePhase(6000, 2, true);  // 24 blocks: the sliders take the curve as it is
        p.Slots[0].Header.SwitchFunction = 1;
        for (std::size_t n = 0; n < p.Curve.size(); ++n) p.Curve[n] = std::uint8_t(2 + (n * 37) % 251);
        p.Curve[3] = 0;    // no position: goes out as 2
        p.Curve[5] = 255;  // goes out as 252
        p.Slots[1] = OnePhase(100, 8);
        cases.push_back({"A1 with a servo curve", p});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSim();
        const std::string sent = dir.File("sent.KXP"), back = dir.File("back.KXP");
        WriteProject(sent, c.project);
        auto r = Run({"download", sent, "-v"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        // Verbose: the window's status texts; off a terminal no progress line.
        EXPECT_NE(r.Err.find("Downloading sample A3. Please wait...\n"), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find('%'), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find('\r'), std::string::npos) << r.Err;
        r = Run({"upload", back});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, "saved: " + back + "\n");
        ExpectStoredIn(back, c.project, false);
        sim.reset();
    }
}

// The memory notice follows the module found, not the 1 MiB assumed before
// one answers: a project of several MiB fits a 16 MiB module silently and
// comes back whole; one too large for a small module is said so.
TEST_F(CliTransfer, TheMemoryNoticeFollowsTheModuleFound) {
    TestProject big;
    big.Slots[1] = OnePhase(3 << 20, 4);
    const std::string sent = dir.File("big.KXP"), back = dir.File("back.KXP");
    WriteProject(sent, big);

    StartSim({"--memory", "16777216"});
    auto r = Run({"download", sent, "-v"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err.find("Memory limit reached!"), std::string::npos) << r.Err;
    r = Run({"upload", back});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    ExpectStoredIn(back, big, false);
    sim.reset();

    TestProject small;
    small.Slots[1] = OnePhase(70000, 4);
    WriteProject(sent, small);
    StartSim({"--memory", "65536"});
    r = Run({"download", sent, "-v"});
    EXPECT_NE(r.Err.find("Memory limit reached!"), std::string::npos) << r.Err;
}

// The window cuts a download at the memory end; the command line says so
// before it sends anything, and the module keeps what it held.
TEST_F(CliTransfer, DownloadThatWouldBeCutIsRefusedBeforeSending) {
    struct Case {
        const char* what;
        int slot;  // 0 = A1
        int n;
        const char* says;
        const char* taking;  // what the window's gauge counts
    };
    const Case cases[] = {
        {"A1 as large as the memory", 0, 65535, "slot A1 (65536 bytes from byte 0)", "69632"},
        {"B1 past the end", 2, 10, "slot B1 (11 bytes from byte 69632)", "73728"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProject p;
        if (c.slot == 2) p.Slots[0] = OnePhase(65535 - 4096, 3);
        p.Slots[std::size_t(c.slot)] = OnePhase(c.n, 4);
        const std::string sent = dir.File("cut.KXP");
        WriteProject(sent, p);
        StartSim({"--memory", "65536", "--trace", dir.File("trace")});
        const auto r = Run({"download", sent});
        EXPECT_EQ(r.ExitCode, 2) << r.Err;
        EXPECT_NE(r.Err.find(std::string("does not fit the module found: ") + c.says +
                             " passes the end of its 65536 bytes of memory, the slots taking " + c.taking +
                             "; nothing was sent"),
                  std::string::npos)
            << r.Err;
        EXPECT_NE(r.Err.find("Memory limit reached!"), std::string::npos) << "the gauge's notice: " << r.Err;
        sim->Stop();
        for (const auto& e : ReadTrace(dir.File("trace")))
            EXPECT_FALSE(e.Rx && !e.Bytes.empty() && e.Bytes[0] == 0x50) << "a slot header: " << Hex(e.Bytes);
        sim.reset();
    }
}

// A1 filling the module to its last block: the empty slots after it would
// begin past the memory's end and are not sent; nothing is lost, so the
// download ends well, and its check reads back only what was sent (the
// module's A2 still holds an earlier download's).
TEST_F(CliTransfer, ProjectFillingTheModuleGoesDownAndVerifies) {
    StartSim({"--memory", "65536"});
    TestProject before;
    before.Slots[1] = OnePhase(100, 5);
    const std::string earlier = dir.File("earlier.KXP");
    WriteProject(earlier, before);
    ASSERT_EQ(Run({"download", earlier}).ExitCode, 0);

    TestProject p;
    p.Slots[0] = OnePhase(65535 - 4096, 3);
    const std::string sent = dir.File("full.KXP");
    WriteProject(sent, p);
    const auto r = Run({"download", sent, "--verify"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "verified: the module holds what was sent\n");
    EXPECT_EQ(r.Err.find("Memory limit reached!"), std::string::npos) << "the gauge's notice: " << r.Err;
}

TEST_F(CliTransfer, ProgressIsOneLineOnATerminalAndNothingElsewhere) {
    StartSim();
    TestProject p;
    p.Slots[0] = OnePhase(20000, 3);
    const std::string project = dir.File("p.KXP");
    WriteProject(project, p);

    auto r = RunCli({"--port", sim->DevicePath(), "download", project}, "", {.ErrOnTerminal = true});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The line is redrawn in place: carriage returns, no line per step.
    EXPECT_GT(std::count(r.Err.begin(), r.Err.end(), '\r'), 3) << r.Err;
    EXPECT_LE(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    for (const char* part : {"100%", " bytes ", " kB/s ", " left", "Downloading sample A1"})
        EXPECT_NE(r.Err.find(part), std::string::npos) << part << " in " << r.Err;

    for (const auto& quiet : {std::vector<std::string>{"-q"}, std::vector<std::string>{}}) {
        std::vector<std::string> args{"--port", sim->DevicePath(), "download", project};
        args.insert(args.end(), quiet.begin(), quiet.end());
        r = RunCli(args, "", {.ErrOnTerminal = !quiet.empty()});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Err, "");  // -q on a terminal; no terminal at all
    }
}

// The drawings of the progress line as the terminal shows them: the text
// between carriage returns and line ends, the clearing code taken out.
std::vector<std::string> Drawings(const std::string& terminal) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : terminal + "\n") {
        if (c == '\r' || c == '\n') {
            if (const auto at = line.find("\033[K"); at != std::string::npos) line.erase(at, 3);
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

TEST_F(CliTransfer, TheProgressLineFitsTheTerminalAndNeverWraps) {
    StartSim();
    TestProject p;
    p.Slots[0] = OnePhase(20000, 3);
    const std::string project = dir.File("p.KXP");
    WriteProject(project, p);
    for (const int columns : {40, 80, 200}) {
        SCOPED_TRACE(columns);
        const auto r = RunCli({"--port", sim->DevicePath(), "download", project}, "",
                              {.ErrOnTerminal = true, .TerminalColumns = columns});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const auto lines = Drawings(r.Err);
        ASSERT_FALSE(lines.empty());
        for (const auto& line : lines) EXPECT_LE(int(line.size()), columns - 1) << line;
        // The percentage stays at every width; at 200 nothing gives way.
        EXPECT_NE(lines.back().find("100%"), std::string::npos) << lines.back();
        if (columns == 200) {
            EXPECT_NE(lines.back().find("Downloading sample A1"), std::string::npos) << lines.back();
        }
        if (columns == 200) {
            EXPECT_NE(lines.back().find(" left"), std::string::npos) << lines.back();
        }
    }
}

TEST_F(CliTransfer, TheProgressLineFollowsTheTerminalWhenItIsResized) {
    StartSim({"--paced"});
    TestProject p;
    p.Slots[0] = OnePhase(12000, 3);  // about two seconds at the line rate
    const std::string project = dir.File("p.KXP");
    WriteProject(project, p);
    std::size_t before = 0;
    const auto drawnOnce = [&](const std::string& terminal) {
        if (terminal.find('%') == std::string::npos) return false;
        before = terminal.size();
        return true;
    };
    const auto r = RunCli({"--port", sim->DevicePath(), "download", project}, "",
                          {.ErrOnTerminal = true, .TerminalColumns = 120, .ResizeColumns = 40,
                           .InterruptWhen = drawnOnce, .Signals = {SIGWINCH}});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto wide = Drawings(r.Err.substr(0, before));
    ASSERT_FALSE(wide.empty());
    EXPECT_GT(wide.back().size(), 39u) << wide.back();
    const auto narrow = Drawings(r.Err.substr(before));
    // Drawings already under way when the signal came may be wide; from the
    // first narrow one on, every one fits.
    const auto first = std::find_if(narrow.begin(), narrow.end(), [](const std::string& l) { return l.size() <= 39; });
    ASSERT_NE(first, narrow.end()) << r.Err;
    for (auto it = first; it != narrow.end(); ++it) EXPECT_LE(it->size(), 39u) << *it;
    EXPECT_NE(narrow.back().find("100%"), std::string::npos) << narrow.back();
}

TEST_F(CliTransfer, CtrlCEndsTheDownloadAfterTheBlockUnderWay) {
    const std::string trace = dir.File("sim.trace");
    StartSim({"--paced", "--trace", trace});
    TestProject p;
    p.Slots[0] = OnePhase(60000, 5);  // about ten seconds at the line rate
    const std::string project = dir.File("p.KXP");
    WriteProject(project, p);

    // Interrupt once a whole block has reached the module, so that the stop
    // has blocks before it to respect.
    const auto blockLine = [](const std::string& line) { return line.rfind("RX", 0) == 0 && line.size() == 2 + 3 * 256; };
    const auto aBlockArrived = [&](const std::string&) {
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);)
            if (blockLine(line)) return true;
        return false;
    };
    auto r = RunCli({"--port", sim->DevicePath(), "download", project, "-v"}, "", {.InterruptWhen = aBlockArrived});
    EXPECT_EQ(r.ExitCode, 130) << r.Err;
    EXPECT_NE(r.Err.find("kxvaze-cli: interrupted: the download stopped after the block under way"), std::string::npos)
        << r.Err;
    sim->Stop();

    // Every block that went out was answered, and nothing followed the last
    // answer: the module never got part of a block.
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("RX", 0) == 0 || line.rfind("TX", 0) == 0) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("TX", 0), 0u) << lines.back();
    int blocks = 0;
    for (const std::string& line : lines)
        if (blockLine(line)) ++blocks;
    EXPECT_GT(blocks, 0);
    EXPECT_LT(blocks, 60000 / 256);
}

TEST_F(CliTransfer, SwitchControlWithPositionsVerifiedAndUploadedBack) {
    StartSim();
    TestProject p;
    p.Slots[0] = OnePhase(500, 1);
    p.Slots[1] = OnePhase(300, 2);
    p.Slots[2] = OnePhase(200, 3);
    p.Slots[3] = OnePhase(100, 4);
    p.Slots[4] = ThreePhases(100, 200, 300);
    for (auto& s : p.Slots) s.Header.SwitchControl = 1;
    const std::string sent = dir.File("switch.KXP"), back = dir.File("switch back");
    WriteProject(sent, p);
    auto r = Run({"download", sent, "--switch-control", "--positions", "10,-20,30", "--verify"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "verified: the module holds what was sent\n");

    r = Run({"upload", back});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // No extension given: the window's rule adds one.
    EXPECT_EQ(r.Out, "saved: " + back + ".KXP\nswitch positions: 10,-20,30\n");
    ExpectStoredIn(back + ".KXP", p, true);
}

TEST_F(CliTransfer, VerifyNamesTheSlotAndOffsetOfAByteTheModuleStoredWrongly) {
    // A1 takes the first 4096-byte block; A2 starts at 4096.
    StartSim({"--corrupt", std::to_string(4096 + 300)});
    TestProject p;
    p.Slots[0] = OnePhase(600, 0);
    p.Slots[1] = OnePhase(500, 0);
    p.Slots[1].Image[300] = 0x40;
    const std::string sent = dir.File("p.KXP");
    WriteProject(sent, p);
    auto r = Run({"download", sent, "--verify"});
    EXPECT_EQ(r.ExitCode, 4) << r.Err;
    EXPECT_NE(r.Err.find("verify: slot A2 differs at byte 300: sent 40, module holds 7F"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
}

TEST_F(CliTransfer, TraceShowsEveryChunkWithTimeAndDirection) {
    StartSim();
    TestProject p;  // A1 holds 10 20 30, servo curve at the centre
    p.Slots[0].Image = {0x10, 0x20, 0x30, 0x00};
    p.Slots[0].Header.Phase1Len = 3;
    p.Slots[0].Header.TotalLen = 4;
    const std::string sent = dir.File("p.KXP");
    WriteProject(sent, p);
    auto r = Run({"download", sent, "--trace"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;

    const std::regex traceLine(R"(^ *(\d+) (->|<-)((?: [0-9A-F]{2})+)$)");
    std::vector<std::string> chunks;
    long long lastMs = -1;
    std::istringstream lines(r.Err);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, traceLine)) continue;
        const long long ms = std::stoll(m[1]);
        EXPECT_GE(ms, lastMs) << line;
        lastMs = ms;
        chunks.push_back(m[2].str() + m[3].str());
    }
    const std::vector<std::string> download = {
        "-> 50 00 00 00 00 00 04 00 00 2A", "<- 06", "-> 7F 20 30 00",          "<- 06",
        "-> 50 01 00 10 00 00 00 00 00 2A", "<- 06", "-> 00",                   "<- 06",
        "-> 50 02 00 20 00 00 00 00 00 2A", "<- 06", "-> 00",                   "<- 06",
        "-> 50 03 00 30 00 00 00 00 00 2A", "<- 06", "-> 00",                   "<- 06",
        "-> 50 04 00 40 00 00 00 00 00 2A", "<- 06", "-> 00",                   "<- 06",
    };
    ASSERT_GE(chunks.size(), download.size()) << r.Err;
    // The detection comes first; the download is the end of the trace.
    EXPECT_EQ(std::vector<std::string>(chunks.end() - std::ptrdiff_t(download.size()), chunks.end()), download);
}

TEST(CliTransferUsage, ArgumentsThatDoNotMakeSense) {
    struct Row {
        std::vector<std::string> args;
        int exit;
        const char* says;
    };
    const Row rows[] = {
        {{"download"}, 1, "download: PROJECT.KXP missing"},
        {{"download", "a.KXP", "b.KXP"}, 1, "download: unexpected argument \"b.KXP\""},
        {{"download", "a.KXP", "--fast"}, 1, "unknown option --fast"},
        {{"download", "a.KXP", "--fast=yes"}, 1, "unknown option --fast"},
        {{"download", "a.KXP", "--positions", "1,2,3"}, 1, "--positions needs --switch-control"},
        {{"download", "a.KXP", "--switch-control", "--positions"}, 1, "--positions needs a value"},
        {{"download", "a.KXP", "--switch-control", "--positions", "1,2"}, 2, "bad positions"},
        {{"download", "a.KXP", "--switch-control", "--positions", "0,126,0"}, 2, "bad positions"},
        {{"download", "a.KXP", "--switch-control", "--positions=1,2,x"}, 2, "bad positions \"1,2,x\""},
        // A value that starts with a minus sign is still the option's value.
        {{"download", "--switch-control", "--positions", "-126,0,0", "a.KXP"}, 2, "bad positions \"-126,0,0\""},
        {{"upload"}, 1, "upload: PROJECT.KXP missing"},
        {{"upload", "a.KXP", "--verify"}, 1, "unknown option --verify"},
        {{"play", "A1", "--seconds"}, 1, "--seconds needs a value"},
        {{"play", "Z9"}, 2, "play: bad slot \"Z9\""},
        {{"play", "--seconds=4000", "A1"}, 2, "bad --seconds \"4000\""},
        {{"play", "A1", "A2"}, 1, "play: unexpected argument \"A2\""},
    };
    for (const Row& row : rows) {
        // --port before the command, and after it.
        for (bool portFirst : {true, false}) {
            std::vector<std::string> args = row.args;
            if (portFirst) args.insert(args.begin(), {"--port", "COM1"});
            else args.insert(args.begin() + 1, "--port=COM1");
            SCOPED_TRACE(args[0] + " " + args[1] + " " + args.back());
            auto r = RunCli(args, "");
            EXPECT_EQ(r.ExitCode, row.exit) << r.Err;
            EXPECT_NE(r.Err.find(row.says), std::string::npos) << r.Err;
            EXPECT_EQ(r.Err.rfind("kxvaze-cli: ", 0), 0u) << r.Err;
            EXPECT_EQ(r.Out, "");
        }
    }
}

TEST_F(CliTransfer, NoModuleIsExit3) {
    PtyPair silent;
    TempDir d;
    const std::string project = d.File("p.KXP");
    WriteProject(project, TestProject{});
    for (const char* command : {"download", "upload"}) {
        auto r = RunCli({"--port", silent.SlavePath(), command, project}, "");
        EXPECT_EQ(r.ExitCode, 3) << command << ": " << r.Err;
        EXPECT_NE(r.Err.find("Module not found!"), std::string::npos) << r.Err;
    }
}

TEST_F(CliTransfer, AProjectTheLoadRefusesIsExit2WithItsMessage) {
    StartSim();
    const std::string garbage = dir.File("garbage.KXP");
    std::ofstream(garbage) << "RIFF this is no project";
    struct Row {
        std::string path;
        std::string message;
    };
    const Row rows[] = {
        {garbage, "Unkkown or not supported sample format! (it begins with \"RIFF\", not \"KXS0\" or \"KXS1\")"},
        {dir.File("missing.KXP"), "cannot open " + dir.File("missing.KXP") + ": No such file or directory"},
        {dir.Path(), "cannot read " + dir.Path() + ".sam: not a regular file"},
    };
    std::filesystem::create_directory(dir.Path() + ".sam");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        auto r = Run({"download", row.path});
        EXPECT_EQ(r.ExitCode, 2) << r.Err;
        EXPECT_NE(r.Err.find(row.message + "\n"), std::string::npos) << r.Err;
        // The file is checked before the module is looked for.
        r = RunCli({"--port", "COM1", "download", row.path}, "");
        EXPECT_EQ(r.ExitCode, 2) << r.Err;
        EXPECT_NE(r.Err.find(row.message + "\n"), std::string::npos) << r.Err;
    }
    std::filesystem::remove(dir.Path() + ".sam");
    // Nothing was sent to the module.
    auto r = Run({"upload", dir.File("after.KXP")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
}

TEST_F(CliTransfer, AnUploadThatCannotBeSavedIsExit2) {
    StartSim();
    std::filesystem::create_directory(dir.File("folder.KXP"));
    struct Row {
        std::string path;
        std::string says;
    };
    const Row rows[] = {
        {dir.File("no such folder/back.KXP"), "cannot write " + dir.File("no such folder/back.KXP") +
                                                  ": No such file or directory"},
        {dir.File("folder.KXP"), "cannot write " + dir.File("folder.KXP") + ": is a folder, not a regular file"},
        {dir.File("folder"), "cannot write " + dir.File("folder.KXP") + ": is a folder, not a regular file"},
        // A device named as it is: refused, never "/dev/full.KXP" beside it.
        {"/dev/full", "cannot write /dev/full: is a device, not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // Checked before anything is sent: with no module it is the file
        // that is named, and the module then still answers a whole upload.
        auto r = RunCli({"--port", "COM1", "upload", row.path}, "");
        EXPECT_EQ(r.ExitCode, 2) << r.Err;
        EXPECT_EQ(r.Err, "kxvaze-cli: upload: " + row.says + "\n");
        EXPECT_EQ(r.Out, "");
        r = Run({"upload", row.path});
        EXPECT_EQ(r.ExitCode, 2) << r.Err;
        EXPECT_EQ(r.Err, "kxvaze-cli: upload: " + row.says + "\n");
    }
    auto r = Run({"upload", dir.File("back.KXP")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_FALSE(std::filesystem::exists("/dev/full.KXP"));
}

// Every kind of target: the refusals come before anything is sent (the
// module's line is not even opened), the rest after a whole upload.
TEST_F(CliTransfer, AnUploadAnswersEveryKindOfTarget) {
    StartSim();
    ForEachWriteTarget(
        ".KXP",
        [this](const WriteTargetCase& c, const std::string& out) -> std::string {
            const CliResult r = Run({"upload", out});
            if (r.Err.find("/.kx") != std::string::npos) return "a hidden name shown: " + r.Err;
            if (c.Error == 0) return r.ExitCode == 0 ? "" : r.Err;
            // Only a full disk is found out at the end, after the transfer.
            const std::string expected = c.FullDisk ? "(cannot write " + out + ": " + c.Reason + ")\nkxvaze-cli: upload: cannot save "
                                                    : "kxvaze-cli: upload: cannot write " + out + ": " + c.Reason + "\n";
            const bool sent = r.Err.find("Reading") != std::string::npos || r.Out.find("saved") != std::string::npos;
            if (r.ExitCode != 2 || r.Err.find(expected) == std::string::npos || (!c.FullDisk && r.Err != expected))
                return std::to_string(r.ExitCode) + " " + r.Err + (sent ? " (after a transfer)" : "");
            return "";
        },
        [](const std::string& kxp) { return kxp.size() >= 4336 && kxp.rfind("KXS1", 0) == 0; });
}

TEST_F(CliTransfer, SwitchControlNeedsAModuleThatGaveItsFirmwareText) {
    StartSim({"--no-firmware"});
    const std::string project = dir.File("p.KXP");
    WriteProject(project, TestProject{});
    auto r = Run({"download", project, "--switch-control"});
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
    EXPECT_NE(r.Err.find("Switch Control is not available"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("Downloading"), std::string::npos) << r.Err;
}

TEST_F(CliTransfer, TransferErrorsAreExit4WithTheWindowsMessage) {
    TestProject p;
    p.Slots[0] = OnePhase(600, 0);
    const std::string project = dir.File("p.KXP");
    WriteProject(project, p);
    struct Row {
        std::vector<std::string> simArgs;
        std::string command;
        const char* message;
    };
    const Row rows[] = {
        {{"--stop-after", "0"}, "download", "Timeout!"},
        {{"--wrong-sum-at", "1"}, "download", "CRC error!"},
        {{"--hang-up-at", "2"}, "download", "COM1 went away (the device hung up)"},
        {{"--stop-after", "0"}, "upload", "slot A1: Timeout!"},
        // The module's line goes dead mid-upload: said at once, not as one
        // time-out per slot left.
        {{"--hang-up-at", "1"}, "upload", "slot A1: COM1 went away (the device hung up)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command + " " + row.simArgs[0]);
        StartSim(row.simArgs);
        const std::string out = dir.File("out.KXP");
        auto r = Run({row.command, row.command == "upload" ? out : project});
        EXPECT_EQ(r.ExitCode, 4) << r.Err;
        EXPECT_NE(r.Err.find(std::string(row.message) + "\n"), std::string::npos) << r.Err;
        if (row.command == "upload") {
            // Nothing came back before the line went dead: the old file stays.
            const bool nothingRead = row.simArgs[0] == "--hang-up-at";
            EXPECT_EQ(r.Err.find("nothing saved") != std::string::npos, nothingRead) << r.Err;
            EXPECT_EQ(ReadBytes(out).empty(), nothingRead);
            if (nothingRead) {
                for (const char* slot : {"A2", "B1", "B2"})
                    EXPECT_NE(r.Err.find(std::string("slot ") + slot + ": not read"), std::string::npos) << r.Err;
            } else {
                // What came back is saved all the same, with the failure named.
                EXPECT_NE(r.Out.find("saved: " + out), std::string::npos) << r.Out;
                const Bytes saved = ReadBytes(out);  // outlives the source that only points at it
                TMemorySource source(saved);
                EXPECT_TRUE(ReadProjectFile(source, 1 << 24).Ok()) << r.Err;
                std::filesystem::remove(out);
            }
        }
        sim.reset();
    }
}

// One slot's read-back fails: the others come back and are saved, the
// failed one as the window shows it after the error (empty here, as the
// command began), the message says which and why, and the exit is 4.
TEST_F(CliTransfer, AnUploadWithAFailedSlotSavesTheOthersAndNamesIt) {
    TestProject p;
    p.Slots[0] = OnePhase(600, 1);
    p.Slots[1] = OnePhase(700, 2);
    p.Slots[2] = ThreePhases(300, 20, 400, 3);
    p.Slots[3] = OnePhase(50, 4);
    const std::string project = dir.File("p.KXP");
    WriteProject(project, p);
    StartSim({"--bad-read", "A2"});
    auto r = Run({"download", project});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;

    const std::string out = dir.File("back.KXP");
    r = Run({"upload", out});
    EXPECT_EQ(r.ExitCode, 4) << r.Err;
    EXPECT_NE(r.Err.find("upload: slot A2: Sample data corrupt!\n"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("slot A2 as the window shows it after the error"), std::string::npos) << r.Err;
    for (const char* other : {"slot A1:", "slot B1:", "slot B2:"}) EXPECT_EQ(r.Err.find(other), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("saved: " + out), std::string::npos) << r.Out;

    const Bytes saved = ReadBytes(out);  // outlives the source that only points at it
    TMemorySource source(saved);
    const LoadedProject back = ReadProjectFile(source, 1 << 24);
    ASSERT_TRUE(back.Ok());
    EXPECT_EQ(back.Headers[1].TotalLen, 0);
    for (int k : {1, 3, 4}) {
        SCOPED_TRACE(SlotName(k));
        const SampleHeader& want = p.Slots[std::size_t(k - 1)].Header;
        EXPECT_EQ(back.Headers[std::size_t(k - 1)].TotalLen, want.TotalLen);
        EXPECT_EQ(back.Headers[std::size_t(k - 1)].Phase1Len, want.Phase1Len);
        const Bytes stored = Stored(p, k);
        const Bytes& image = back.Images[std::size_t(k - 1)];
        ASSERT_GE(image.size(), stored.size());
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), image.begin()));
    }
}

}  // namespace
}  // namespace kx::test
