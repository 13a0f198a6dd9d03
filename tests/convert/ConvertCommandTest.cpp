#include "convert/ConvertCommand.h"

#include "convert/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace kx {
namespace {

using test::ScratchDir;

class ConvertCommand : public testing::Test {
protected:
    void SetUp() override {
        test::WriteSoundFile(dir / "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 44100,
                             test::Tone(1000.0, 44100, 0.25));
        test::WriteBytes(dir / "notes.txt", {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd', '\n'});
    }
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        for (auto& a : args)
            if (a.rfind("@", 0) == 0) a = dir / a.substr(1);  // @name: a file in the scratch folder
        return RunConvertCommand(args, out, err);
    }
    ScratchDir dir;
    std::ostringstream out, err;
};

TEST_F(ConvertCommand, BadCommandLinesGiveUsageAndExit1) {
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{}, "needs an INPUT and an OUTPUT"},
        {{"@tone.flac"}, "needs an INPUT and an OUTPUT"},
        {{"@tone.flac", "@a.wav", "@b.wav"}, "needs an INPUT and an OUTPUT"},
        {{"@tone.flac", "@out.wav", "--rate"}, "--rate needs a value"},
        {{"@tone.flac", "@out.wav", "--rate", "22050"}, "15625 or 7812, not \"22050\""},
        {{"@tone.flac", "@out.wav", "--rate=16000"}, "15625 or 7812, not \"16000\""},
        {{"@tone.flac", "@out.wav", "--loud"}, "unknown option --loud"},
        {{"@tone.flac", "@out.raw"}, "must end in .wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 1) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(kConvertUsage), std::string::npos);
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
        EXPECT_FALSE(std::filesystem::exists(dir / "out.raw"));
    }
}

TEST_F(ConvertCommand, InputThatIsNoSoundExits2WithTheReason) {
    EXPECT_EQ(Run({"@notes.txt", "@out.wav"}), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("notes.txt: not a sound file"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("usage"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

TEST_F(ConvertCommand, ConvertsAndSaysSoOnOneLine) {
    const struct {
        std::vector<std::string> args;
        std::uint32_t rate;
    } cases[] = {
        {{"@tone.flac", "@out.wav"}, 15625},
        {{"--rate", "7812", "@tone.flac", "@OUT.WAV"}, 7812},
        {{"@tone.flac", "--normalize", "--rate=15625", "--", "@after-dashes.wav"}, 15625},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        const std::string line = out.str();
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_NE(line.find("44100 Hz, 2 channels"), std::string::npos) << line;
        EXPECT_NE(line.find(std::to_string(c.rate) + " Hz, " + std::to_string(c.rate) + " bytes, 1.000 s"),
                  std::string::npos) << line;
        const auto bytes = test::ExpectModuleWav(test::ReadBytes(dir / c.args.back().substr(1)), c.rate);
        EXPECT_EQ(bytes.size(), c.rate);
    }
}

TEST_F(ConvertCommand, HelpGoesToStandardOutput) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_EQ(out.str(), std::string(kConvertUsage) + "\n");
}

}  // namespace
}  // namespace kx
