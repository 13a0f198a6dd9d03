// split and servo-from-sound go through the one file writer: every kind of
// output gets the answer the writer gives, with the CLI's message.
#include "cli/CliRun.h"
#include "convert/LoopSounds.h"
#include "convert/SoundFiles.h"
#include "files/SampleFile.h"
#include "support/WriteTargets.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kx
