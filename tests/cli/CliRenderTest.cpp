// kxvaze-cli render as a user runs it: the WAV it writes from a project or
// a sample, and its refusals.
#include "cli/CliRun.h"
#include "files/ProjectFile.h"
#include "files/SampleFile.h"
#include "support/FileContents.h"
#include "support/OpenFiles.h"
#include "support/TempDir.h"
#include "support/WriteTargets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include <csignal>

#include <sys/stat.h>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

class CliRender : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return tmp_.File(name); }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }
    static std::uint32_t LE32(const Bytes& b, std::size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
    }

    test::TempDir tmp_;
    const std::string dir_ = tmp_.Path();
};

SampleHeader Header(int p1, int p2, int p3, int loop, int three, int rate8k) {
    SampleHeader h;
    h.Phase1Len = p1, h.Phase2Len = p2, h.Phase3Len = p3;
    h.Loop = std::uint8_t(loop), h.ThreePhases = std::uint8_t(three), h.Rate8k = std::uint8_t(rate8k);
    // Has to come last: ImageLength works from the header as filled in so far.
    h.TotalLen = std::int32_t(ImageLength(h));
    return h;
}

TEST_F(CliRender, WritesPhaseOneTheLoopsAndPhaseThreeAtTheSlotsRate) {
    // Channel A at 8 kHz (A1, A2 and A3 agree, as the window keeps them);
    // A1 three phases, B1 a one-phase loop at 16 kHz.
    const Bytes a1 = {0x11, 0x12, 0xFF, 0x21, 0x22, 0x23, 0xFF, 0x31, 0x00};
    const Bytes b1 = {0x41, 0x42, 0x00};
    std::array<ProjectSlot, kSlotCount> slots{};
    for (int s = 1; s <= kSlotCount; ++s) slots[std::size_t(s - 1)].Header.Rate8k = (s == 1 || s == 2 || s == 5);
    slots[0] = {Header(2, 3, 1, 1, 1, 1), a1};
    slots[2] = {Header(2, 0, 0, 1, 0, 0), b1};
    test::WriteBytes(Path("show.KXP"), EncodeProjectFile(slots, Bytes(4096, 0)));

    const struct {
        std::string slot, loops;
        std::uint32_t rate;
        Bytes samples;
    } cases[] = {
        {"A1", "2", 7812, {0x11, 0x12, 0x21, 0x22, 0x23, 0x21, 0x22, 0x23, 0x31}},
        {"a1", "0", 7812, {0x11, 0x12, 0x31}},
        {"B1", "3", 15625, {0x41, 0x42, 0x41, 0x42, 0x41, 0x42}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot + " x" + c.loops);
        const std::string out = Path("out.wav");
        const auto r = test::RunCli({"render", Path("show.KXP"), c.slot, out, "--loops", c.loops}, "");
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_NE(r.Out.find(std::to_string(c.rate) + " Hz, " + std::to_string(c.samples.size()) + " bytes"),
                  std::string::npos)
            << r.Out;
        const Bytes wav = test::ReadBytes(out);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(LE32(wav, 24), c.rate);
        EXPECT_EQ(wav[34], 8);  // bits per sample
        EXPECT_EQ(LE32(wav, 40), c.samples.size());
        EXPECT_EQ(Bytes(wav.begin() + 44, wav.begin() + 44 + std::ptrdiff_t(c.samples.size())), c.samples);
    }
}

TEST_F(CliRender, ASampleIsLoadedIntoTheNamedSlot) {
    const Bytes image = {0x51, 0x52, 0x53, 0x00};
    test::WriteBytes(Path("horn.KXS"), EncodeSampleFile(Header(3, 0, 0, 0, 0, 1), image));
    const auto r = test::RunCli({"render", Path("horn.KXS"), "B2", Path("horn.wav")}, "");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const Bytes wav = test::ReadBytes(Path("horn.wav"));
    ASSERT_EQ(wav.size(), 44u + 3u + 1u);  // and the pad byte
    EXPECT_EQ(LE32(wav, 24), 7812u);
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.begin() + 47), (Bytes{0x51, 0x52, 0x53}));
}

TEST_F(CliRender, RefusesWhatItCannotRender) {
    test::WriteBytes(Path("junk.KXP"), {'n', 'o', 'p', 'e'});
    test::WriteBytes(Path("x.wav"), {});
    test::WriteBytes(Path("horn.KXS"), EncodeSampleFile(Header(0, 0, 0, 0, 0, 0), {}));
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string err;
    } cases[] = {
        {{"render", Path("junk.KXP"), "A1", Path("o.wav")}, 2, "Unkkown or not supported sample format!"},
        {{"render", Path("missing.KXP"), "A1", Path("o.wav")}, 2, "I/O error: 2"},
        {{"render", Path("x.wav"), "A1", Path("o.wav")}, 2, "give a project (.KXP) or a sample (.KXS)"},
        {{"render", Path("junk.KXP"), "C1", Path("o.wav")}, 2, "bad slot \"C1\""},
        {{"render", Path("junk.KXP"), "A1", Path("o.wav"), "--loops", "-1"}, 2, "bad --loops"},
        {{"render", Path("horn.KXS"), "B1", Path("o.wav")}, 2, "B1 holds no sound"},
        {{"render", Path("junk.KXP"), "A1"}, 1, "SLOT and OUT.wav missing"},
        // OUT is checked before the input is read.
        {{"render", Path("missing.KXP"), "A1", dir_}, 2, "cannot write " + dir_ + ": is a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        const auto r = test::RunCli(c.args, "");
        EXPECT_EQ(r.ExitCode, c.exit) << r.Err;
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("o.wav")));
}

// The WAV goes through the file writer: every kind of OUT gets its answer,
// and what can be found out before the file is read is.
TEST_F(CliRender, AnswersEveryKindOfOutput) {
    ::chmod(dir_.c_str(), 0755);  // the other user reads the sample
    const Bytes image(6001, 0x61);
    test::WriteBytes(Path("horn.KXS"), EncodeSampleFile(Header(6000, 0, 0, 0, 0, 1), image));
    ::chmod(Path("horn.KXS").c_str(), 0644);
    test::ForEachWriteTarget(
        ".wav",
        [this](const test::WriteTargetCase& c, const std::string& out) -> std::string {
            const auto r = test::RunCli({"render", Path("horn.KXS"), "B2", out}, "");
            if (r.Err.find("/.kx") != std::string::npos) return "a hidden name shown: " + r.Err;
            if (c.Error == 0) return r.ExitCode == 0 ? "" : r.Err;
            const std::string expected = "render: cannot write " + out + ": " + c.Reason + "\n";
            if (r.ExitCode != 2 || r.Err.find(expected) == std::string::npos || r.Out != "")
                return std::to_string(r.ExitCode) + " " + r.Err;
            return "";
        },
        [](const std::string& wav) { return wav.size() == 44 + 6000 && wav.rfind("RIFF", 0) == 0; });
}

// Ctrl-C while the WAV is being written: the program ends, the old file
// stays and the new one goes with it.
TEST_F(CliRender, InterruptedWhileWritingLeavesTheOldFile) {
    // Long enough (1.6 GB) to be caught while it writes.
    test::WriteBytes(Path("loop.KXS"), EncodeSampleFile(Header(16384, 0, 0, 1, 0, 0), Bytes(16385, 0x61)));
    test::WriteBytes(Path("out.wav"), {'o', 'l', 'd'});
    pid_t pid = -1;
    test::CliRunOptions options;
    options.OnStarted = [&](int p) { pid = p; };
    // Sent as a user's Ctrl-C comes, whether or not the program has a
    // handler for it by then.
    bool sent = false;
    options.InterruptWhen = [&](const std::string&) {
        if (!sent && test::WritingNewFileIn(pid, dir_)) sent = ::kill(pid, SIGINT) == 0;
        return false;
    };
    const auto r = test::RunCli({"render", Path("loop.KXS"), "A1", Path("out.wav"), "--loops", "100000"}, "", options);
    EXPECT_TRUE(r.TermSignal == SIGINT || r.ExitCode == 130) << r.ExitCode << " " << r.Out;
    EXPECT_EQ(test::ReadBytes(Path("out.wav")), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(Names(), (std::set<std::string>{"loop.KXS", "out.wav"}));
}

// SIGKILL gives the program no chance to clean up: whenever it comes, the
// folder holds the old file and nothing else.
TEST_F(CliRender, KilledAtAnyMomentLeavesNoFileBehind) {
    test::WriteBytes(Path("loop.KXS"), EncodeSampleFile(Header(16384, 0, 0, 1, 0, 0), Bytes(16385, 0x61)));
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        test::WriteBytes(Path("out.wav"), {'o', 'l', 'd'});
        pid_t pid = -1;
        // The first round kills before the write begins, the others while
        // it runs, a few polls into it.
        int polls = int(random() % 4);
        const bool early = round == 0;
        test::CliRunOptions options;
        options.OnStarted = [&](int p) { pid = p; };
        options.InterruptWhen = [&](const std::string&) {
            if ((early || test::WritingNewFileIn(pid, dir_)) && polls-- <= 0) ::kill(pid, SIGKILL);
            return false;
        };
        const auto r =
            test::RunCli({"render", Path("loop.KXS"), "A1", Path("out.wav"), "--loops", "100000"}, "", options);
        EXPECT_EQ(r.TermSignal, SIGKILL) << r.Err;
        EXPECT_EQ(test::ReadBytes(Path("out.wav")), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(Names(), (std::set<std::string>{"loop.KXS", "out.wav"}));
    }
}

}  // namespace
}  // namespace kx
