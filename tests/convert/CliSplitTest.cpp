// kxvaze-cli split as a user runs it: the sample it writes, what it prints,
// and the requests it refuses.
#include "cli/CliRun.h"
#include "convert/LoopSounds.h"
#include "convert/SoundFiles.h"
#include "model/SampleDesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace kx {
namespace {

// A sample file taken apart: the decoded header and the bytes that follow it, so that the tests
// can check the lengths in the one against the contents of the other.
struct Sample {
    SampleHeader Header;
    std::vector<std::uint8_t> Image;
};

// Reads a file that split wrote. A file too short for a header is reported as a failure without
// ending the test, and the caller gets a Sample with an empty image; the size check has to come
// before the decoding and the copy, which both count on a whole header.
Sample ReadSample(const std::string& path) {
    const auto file = test::ReadBytes(path);
    Sample s;
    if (file.size() < kSampleHeaderSize) {
        ADD_FAILURE() << path << ": " << file.size() << " bytes";
        return s;
    }
    s.Header = *DecodeSampleHeader(file, kSampleHeaderSize);
    s.Image.assign(file.begin() + kSampleHeaderSize, file.end());
    return s;
}

// The three phases of a well-formed "3 phases loop" image, checked.
std::array<std::vector<std::uint8_t>, 3> Phases(const Sample& s) {
    // The image is phase 1, 0xFF, phase 2, 0xFF, phase 3, 0x00, and the three marks account for
    // the 3 in TotalLen. With phases of 3125 and 9375 bytes the marks stand at 3125 and 12501, and
    // phase 3 starts at 12502.
    const SampleHeader& h = s.Header;
    EXPECT_EQ(std::string(h.Signature.data(), 4), "KXS1");
    EXPECT_EQ(h.Loop, 1);
    EXPECT_EQ(h.ThreePhases, 1);
    EXPECT_EQ(h.TotalLen, h.Phase1Len + h.Phase2Len + h.Phase3Len + 3);
    EXPECT_EQ(std::int64_t(s.Image.size()), std::int64_t(h.TotalLen));
    // The marks are looked up by position, so an image whose size disagrees with its header is not
    // indexed at all. The caller then gets three empty phases, after the failure above has been
    // recorded.
    if (std::int64_t(s.Image.size()) != std::int64_t(h.TotalLen) || h.TotalLen < 3) return {};
    const auto at = [&](std::size_t i) { return s.Image.begin() + std::ptrdiff_t(i); };
    const std::size_t p1 = std::size_t(h.Phase1Len), p2 = std::size_t(h.Phase2Len);
    EXPECT_EQ(s.Image[p1], 0xFF);
    EXPECT_EQ(s.Image[p1 + 1 + p2], 0xFF);
    EXPECT_EQ(s.Image.back(), 0x00);
    std::array<std::vector<std::uint8_t>, 3> phases = {std::vector<std::uint8_t>(at(0), at(p1)),
                                                       std::vector<std::uint8_t>(at(p1 + 1), at(p1 + 1 + p2)),
                                                       std::vector<std::uint8_t>(at(p1 + 2 + p2), s.Image.end() - 1)};
    // The values of the marks must not turn up among the samples, or a border could not be told
    // from a sound byte.
    for (const auto& p : phases) {
        EXPECT_EQ(std::count(p.begin(), p.end(), 0x00), 0);
        EXPECT_EQ(std::count(p.begin(), p.end(), 0xFF), 0);
    }
    return phases;
}

// Each test gets a new fixture object, and with it a folder and a tone of its own, so no test sees
// the output of another.
class CliSplit : public testing::Test {
protected:
    void SetUp() override {
        // Three seconds of a tone whose period is exactly 100 samples at
        // 15625 Hz, stored as floats so that every period is the same.
        const auto tone = test::PeriodicSound(3 * 15625, 100.0);
        test::WriteSoundFile(dir / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 15625, 1, int(tone.size()),
                             [&](int i, int) { return tone[std::size_t(i)]; });
    }
    test::ScratchDir dir;
};

TEST_F(CliSplit, AutoFindsTheSeamAndWritesAThreePhaseLoopSample) {
    const test::CliResult r = test::RunCli({"split", dir / "tone.wav", dir / "engine.KXS", "--auto"}, "");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    // All periods are alike, so a loop of whole periods joins its own start without a step and
    // gets the full score.
    EXPECT_NE(r.Out.find("seam quality 1.0000"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("at 15625 Hz\n"), std::string::npos) << r.Out;
    const Sample s = ReadSample(dir / "engine.KXS");
    EXPECT_EQ(s.Header.Rate8k, 0);
    const auto phases = Phases(s);
    // The loop holds whole periods and lies near the middle three fifths.
    EXPECT_EQ(phases[1].size() % 100, 0u);
    // A fifth of the 46875 samples is 9375, where the loop should start; 1563 samples, a tenth of
    // a second, are allowed either way.
    EXPECT_NEAR(double(phases[0].size()), 3 * 15625 / 5.0, 1563);
    // The marks are not counted here, so the sum shows that no sample of the input was dropped or
    // doubled at a border.
    EXPECT_EQ(phases[0].size() + phases[1].size() + phases[2].size(), 3u * 15625);
    // The printed end is the position just after the loop, phase 1 plus phase 2. The space at the
    // end keeps a longer number from matching.
    const std::string loop = "loop " + std::to_string(phases[0].size()) + ".." +
                             std::to_string(phases[0].size() + phases[1].size()) + " ";
    EXPECT_NE(r.Out.find(loop), std::string::npos) << r.Out;
}

// Without --loop and --auto the whole sound is searched; --candidates
// ranks the loops it found, the first being the one written.
TEST_F(CliSplit, CandidatesAreRankedAndTheFirstIsWritten) {
    const test::CliResult r =
        test::RunCli({"split", dir / "tone.wav", dir / "ranked.KXS", "--candidates", "3", "--decay-ramp", "on"}, "");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto phases = Phases(ReadSample(dir / "ranked.KXS"));
    EXPECT_EQ(phases[1].size() % 100, 0u);
    // The written file is the reference: its phase lengths must give the very borders printed for
    // candidate 1.
    const std::string first = "candidate 1: loop " + std::to_string(phases[0].size()) + ".." +
                              std::to_string(phases[0].size() + phases[1].size()) + " ";
    EXPECT_NE(r.Out.find(first), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\ncandidate 3: loop "), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("candidate 4:"), std::string::npos) << r.Out;
    const struct {
        std::vector<std::string> options;
        std::string err;
    } bad[] = {
        {{"--candidates", "0"}, "--candidates takes a count from 1 to 100, not \"0\""},
        {{"--candidates", "two"}, "--candidates takes a count from 1 to 100"},
        {{"--candidates", "2", "--loop", "200:800"}, "leave out --loop and --auto"},
        {{"--candidates", "2", "--auto"}, "leave out --loop and --auto"},
        {{"--decay-ramp", "maybe"}, "--decay-ramp takes auto, on or off, not \"maybe\""},
    };
    // Each row adds its options to an otherwise good command, so only they can be the cause of the
    // refusal. All rows share one output name, and a single check after the loop covers them.
    for (const auto& c : bad) {
        std::vector<std::string> args = {"split", dir / "tone.wav", dir / "bad.KXS"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::CliResult b = test::RunCli(args, "");
        EXPECT_EQ(b.ExitCode, 2) << c.err;
        EXPECT_NE(b.Err.find(c.err), std::string::npos) << b.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.KXS"));
}

// Borders are rounded one by one, and the loop length is their difference. At 7812 Hz, 200 ms is
// 1562.4 and 800 ms is 6249.6, giving 1562 and 6250 and so a loop of 4688, where rounding 600 ms
// by itself would give 4687. At 15625 Hz, 100 ms is 1562.5 and goes up to 1563. A bare number
// counts as milliseconds, and crossfade, fades and dither leave the borders where they are.
TEST_F(CliSplit, GivenBordersInMillisecondsOrSamplesAtTheRate) {
    const struct {
        std::vector<std::string> options;
        int rate;
        std::size_t p1, p2;
    } cases[] = {
        {{"--loop", "200:800"}, 15625, 3125, 9375},
        {{"--loop", "200:800ms", "--rate", "7812"}, 7812, 1562, 4688},
        {{"--loop", "3125smp:12500smp", "--crossfade", "20", "--dither", "shaped"}, 15625, 3125, 9375},
        {{"--loop", "100:2900", "--fade-in", "50", "--fade-out", "50", "--dither", "none"}, 15625, 1563, 43750},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"split", dir / "tone.wav", dir / "out.kxs"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::CliResult r = test::RunCli(args, "");
        // Every row writes the same out.kxs, so a failed run has to end the test here, or the file
        // of the row before would be checked in its place.
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const Sample s = ReadSample(dir / "out.kxs");
        EXPECT_EQ(s.Header.Rate8k, c.rate == 7812 ? 1 : 0);
        const auto phases = Phases(s);
        EXPECT_EQ(phases[0].size(), c.p1) << c.options[1];
        EXPECT_EQ(phases[1].size(), c.p2) << c.options[1];
    }
}

// A missing operand exits with 1, a bad value or an unusable file with 2. The loop 0:800 leaves
// phase 1 empty, and 200:3000 ends exactly where the three-second tone does, leaving phase 3
// empty.
TEST_F(CliSplit, RefusesBadRequestsBeforeWritingAnything) {
    test::WriteBytes(dir / "notes.txt", {'n', 'o', 't', 'e', 's'});
    // More than the 1 MiB the module holds, at 15625 Hz.
    test::WriteSoundFile(dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 15625, 1, 1100000,
                         test::Tone(440, 15625, 0.5));
    const std::string in = dir / "tone.wav", out = dir / "out.KXS";
    // A FIFO would block a reader and swallow a writer.
    ASSERT_EQ(::mkfifo((dir / "fifo.KXS").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string says;
    } cases[] = {
        {{"split", in, out, "--loop", "800:200"}, 2, "the end must lie after the start"},
        {{"split", in, out, "--loop", "800"}, 2, "--loop takes START:END"},
        {{"split", in, out, "--loop", "5s:6s"}, 2, "--loop takes START:END"},
        {{"split", in, out, "--loop", "0:800"}, 2, "leaves no sample to one of the phases"},
        {{"split", in, out, "--loop", "200:3000"}, 2, "leaves no sample to one of the phases"},
        {{"split", in, out, "--crossfade", "x"}, 2, "--crossfade takes milliseconds"},
        {{"split", in, out, "--dither", "triangular"}, 2, "none, tpdf or shaped"},
        {{"split", in, out, "--rate", "8000"}, 2, "15625 or 7812"},
        {{"split", dir / "missing.wav", out}, 2, "cannot open"},
        {{"split", dir / "notes.txt", out}, 2, "not a sound file"},
        {{"split", dir / "long.wav", out}, 2, "longer than the 1047805 bytes that fit"},
        {{"split", in}, 1, "IN and OUT.KXS missing"},
        {{"split", in, dir / "fifo.KXS"}, 2, "not a regular file"},
        {{"split", dir / "fifo.KXS", out}, 2, "not a regular file"},
    };
    // No row may create the output, so its absence is checked after each run and a failure names
    // the row that caused it.
    for (const auto& c : cases) {
        const test::CliResult r = test::RunCli(c.args, "");
        EXPECT_EQ(r.ExitCode, c.exit) << c.says << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
        EXPECT_FALSE(std::filesystem::exists(out)) << c.says;
    }
}

}  // namespace
}  // namespace kx
