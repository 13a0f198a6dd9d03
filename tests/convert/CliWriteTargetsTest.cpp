// split and servo-from-sound go through the one file writer: every kind of
// output gets the answer the writer gives, with the CLI's message.
#include "cli/CliRun.h"
#include "convert/LoopSounds.h"
#include "convert/SoundFiles.h"
#include "files/SampleFile.h"
#include "support/WriteTargets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace kx {
namespace {

std::string Attempt(const std::vector<std::string>& args, const std::string& command, const test::WriteTargetCase& c,
                    const std::string& out) {
    const test::CliResult r = test::RunCli(args, "");
    if (c.Error == 0) return r.ExitCode == 0 ? "" : r.Err;
    const std::string expected = command + ": cannot write " + out + ": " + c.Reason + "\n";
    if (r.ExitCode != 2 || r.Err.find(expected) == std::string::npos || r.Out != "")
        return std::to_string(r.ExitCode) + " " + r.Err;
    return "";
}

TEST(CliWriteTargets, SplitAnswersEveryKindOfOutput) {
    test::ScratchDir scratch;
    ::chmod(scratch.path().c_str(), 0755);  // the other user reads the input
    const std::string in = scratch / "tone.wav";
    const auto tone = test::PeriodicSound(15625 / 2, 100.0);
    test::WriteSoundFile(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 15625, 1, int(tone.size()),
                         [&](int i, int) { return tone[std::size_t(i)]; });
    ::chmod(in.c_str(), 0644);
    test::ForEachWriteTarget(
        ".KXS",
        [&in](const test::WriteTargetCase& c, const std::string& out) {
            return Attempt({"split", in, out, "--auto"}, "split", c, out);
        },
        [](const std::string& kxs) { return kxs.size() > 4096 && kxs.rfind("KXS1", 0) == 0; });
}

TEST(CliWriteTargets, ServoFromSoundAnswersEveryKindOfOutput) {
    test::ScratchDir scratch;
    ::chmod(scratch.path().c_str(), 0755);
    // More than 1 MiB, so that the servo file is larger than the full disk
    // lets through.
    const std::string in = scratch / "long.KXS";
    SampleHeader h;
    h.Signature = {'K', 'X', 'S', '1'};
    h.Phase1Len = 1200 * 1024;
    h.TotalLen = h.Phase1Len + 1;
    std::vector<std::uint8_t> image(std::size_t(h.Phase1Len), 0x40);
    for (std::size_t i = 0; i < image.size(); i += 3) image[i] = 0xC0;
    image.push_back(0);
    test::WriteBytes(in, EncodeSampleFile(h, image));
    ::chmod(in.c_str(), 0644);
    const std::size_t size = (std::size_t(h.TotalLen) + 255) / 256;  // one a page of A1
    test::ForEachWriteTarget(
        ".srv",
        [&in](const test::WriteTargetCase& c, const std::string& out) {
            return Attempt({"servo-from-sound", in, out}, "servo-from-sound", c, out);
        },
        [size](const std::string& srv) { return srv.size() == size; });
}

// One rule for the name of what a command writes: a name without an
// extension gets the command's own, any name with one is taken as given,
// and "-" is the standard output where the command can stream its WAV
// (render, convert) and the standard input where it reads a sound.
TEST(CliWriteTargets, EveryCommandNamesItsOutputByOneRule) {
    test::ScratchDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string tone = dir / "tone.wav";
    const auto periodic = test::PeriodicSound(15625 / 2, 100.0);
    test::WriteSoundFile(tone, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 15625, 1, int(periodic.size()),
                         [&](int i, int) { return periodic[std::size_t(i)]; });
    SampleHeader h;
    h.Signature = {'K', 'X', 'S', '1'};
    h.Phase1Len = 2000;
    h.TotalLen = 2001;
    std::vector<std::uint8_t> image(2000, 0x40);
    image.push_back(0);
    const std::string sample = dir / "horn.KXS";
    test::WriteBytes(sample, EncodeSampleFile(h, image));

    const struct {
        std::vector<std::string> args;  // the output's name last but for options
        std::string written;            // the file that must appear
    } rows[] = {
        {{"convert", tone, dir / "c1"}, dir / "c1.wav"},
        {{"convert", tone, dir / "c2.raw"}, dir / "c2.raw"},
        {{"render", sample, "A1", dir / "r1"}, dir / "r1.wav"},
        {{"render", sample, "A1", dir / "r2.snd"}, dir / "r2.snd"},
        {{"split", tone, dir / "s1", "--auto"}, dir / "s1.KXS"},
        {{"split", tone, dir / "s2.smp", "--auto"}, dir / "s2.smp"},
        {{"servo-from-sound", sample, dir / "v1"}, dir / "v1.srv"},
        {{"servo-from-sound", sample, dir / "v2.curve"}, dir / "v2.curve"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.written);
        const test::CliResult r = test::RunCli(row.args, "");
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_TRUE(std::filesystem::is_regular_file(row.written));
        EXPECT_NE(r.Out.find(row.written), std::string::npos) << r.Out;  // named as written
    }

    // "-": the WAV on the standard output, the summary beside it, no file.
    const std::string cli = KX_CLI_PATH;
    for (const std::string& command : {"'" + cli + "' convert '" + tone + "' -",
                                       "'" + cli + "' render '" + sample + "' A1 -",
                                       "cat '" + tone + "' | '" + cli + "' convert - -"}) {
        SCOPED_TRACE(command);
        const std::string piped = dir / "piped.wav";
        ASSERT_EQ(std::system(("cd '" + dir.path() + "' && " + command + " > '" + piped + "' 2>/dev/null").c_str()), 0);
        const auto wav = test::ReadBytes(piped);
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_FALSE(std::filesystem::exists(dir / "-"));
    }
    // A sound read from the standard input.
    ASSERT_EQ(std::system(("cat '" + tone + "' | '" + cli + "' split - '" + (dir / "fromstdin") + "' --auto >/dev/null")
                              .c_str()),
              0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "fromstdin.KXS"));
    // Commands that write a project or sample into a file take "-" as a name.
    EXPECT_EQ(test::RunCli({"servo-from-sound", sample, dir / "-"}, "").ExitCode, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "-.srv"));
}

}  // namespace
}  // namespace kx
