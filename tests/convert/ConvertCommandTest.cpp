/*
 * Runs the convert command inside the test process, with string streams in place of the standard
 * output and error. Each test starts with a folder holding a one-second FLAC tone and a text file
 * that is no sound, fills in a request and passes it through the fixture to RunConvertCommand. It
 * then compares the exit status, both streams and the file that was or was not written. The
 * streams hold the text of the latest run only, so a test has to look at them before it runs the
 * command again.
 */
#include "convert/ConvertCommand.h"

#include "convert/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace kx {
namespace {

using test::ScratchDir;

class ConvertCommand : public testing::Test {
protected:
    void SetUp() override {
        // 44100 frames at 44100 Hz last exactly one second, so the converted sound has as many
        // bytes as its rate has hertz: 15625 or 7812.
        test::WriteSoundFile(dir / "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 44100,
                             test::Tone(1000.0, 44100, 0.25));
        test::WriteBytes(dir / "notes.txt", {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd', '\n'});
    }
    // files: "@name" is a file in the scratch folder.
    int Run(std::vector<std::string> files, std::optional<std::string> rate = std::nullopt, bool normalize = false) {
        out.str("");
        err.str("");
        ConvertRequest request;
        request.Files = std::move(files);
        request.Rate = std::move(rate);
        request.Normalize = normalize;
        return Run(std::move(request));
    }
    // Takes the request by value, as the names are rewritten in place: "@out.wav" loses its "@"
    // and gets the scratch folder in front, while the caller's request keeps the short form.
    int Run(ConvertRequest request) {
        out.str("");
        err.str("");
        for (auto& a : request.Files)
            if (a.rfind("@", 0) == 0) a = dir / a.substr(1);
        return RunConvertCommand(request, out, err);
    }
    ScratchDir dir;
    std::ostringstream out, err;
};

// A wrong number of files, be it none, one or three, exits with 1, and a rate other than the two
// accepted ones with 2. Both kinds print the usage after the reason.
TEST_F(ConvertCommand, BadCommandLinesGiveUsageMissingFilesExit1BadValues2) {
    const struct {
        std::vector<std::string> files;
        std::optional<std::string> rate;
        int exit;
        std::string says;
    } cases[] = {
        {{}, {}, 1, "needs an INPUT and an OUTPUT"},
        {{"@tone.flac"}, {}, 1, "needs an INPUT and an OUTPUT"},
        {{"@tone.flac", "@a.wav", "@b.wav"}, {}, 1, "needs an INPUT and an OUTPUT"},
        {{"@tone.flac", "@out.wav"}, "22050", 2, "15625 or 7812, not \"22050\""},
        {{"@tone.flac", "@out.wav"}, "8000", 2, "15625 or 7812, not \"8000\""},
        {{"@tone.flac", "@out.wav"}, "", 2, "15625 or 7812, not \"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.files, c.rate), c.exit) << c.says;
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
    // The command line was in order and only the file was at fault, so the usage is left out.
    EXPECT_EQ(err.str().find("usage"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

// Without a rate the command takes 15625. The second row also shows that an extension in capitals
// is accepted and the name kept as it was given.
TEST_F(ConvertCommand, ConvertsAndSaysSoOnOneLine) {
    const struct {
        std::vector<std::string> files;
        std::optional<std::string> rate;
        bool normalize;
        std::uint32_t expected;
    } cases[] = {
        {{"@tone.flac", "@out.wav"}, {}, false, 15625},
        {{"@tone.flac", "@OUT.WAV"}, "7812", false, 7812},
        {{"@tone.flac", "@normalized.wav"}, "15625", true, 15625},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.files, c.rate, c.normalize), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        const std::string line = out.str();
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_NE(line.find("44100 Hz, 2 channels"), std::string::npos) << line;
        EXPECT_NE(line.find(std::to_string(c.expected) + " Hz, " + std::to_string(c.expected) + " bytes, 1.000 s"),
                  std::string::npos) << line;
        // The rows still carry the "@" because Run worked on a copy, so it is cut off here to find
        // the file.
        const auto bytes = test::ExpectModuleWav(test::ReadBytes(dir / c.files.back().substr(1)), c.expected);
        EXPECT_EQ(bytes.size(), c.expected);
    }
}

// Dither names are matched with their case, and a fade may be written with or without "ms". A
// negative number, an exponent and 3600001, one millisecond over an hour, are all refused.
TEST_F(ConvertCommand, DitherAndFadesAreCheckedAndApplied) {
    const struct {
        std::optional<std::string> dither, fadeIn, fadeOut;
        int exit;
        std::string says;
    } cases[] = {
        {"TPDF", {}, {}, 2, "none, tpdf or shaped, not \"TPDF\""},
        {{}, "-5", {}, 2, "--fade-in takes milliseconds"},
        {{}, {}, "1e3", 2, "--fade-out takes milliseconds"},
        {{}, "3600001", {}, 2, "--fade-in takes milliseconds"},
        {"none", {}, {}, 0, ""},
        {"shaped", "250", "250ms", 0, ""},
    };
    for (const auto& c : cases) {
        ConvertRequest request;
        request.Files = {"@tone.flac", "@out.wav"};
        request.Dither = c.dither;
        request.FadeIn = c.fadeIn;
        request.FadeOut = c.fadeOut;
        // The rows share one output name; without the removal, a file left by an earlier row could
        // pass for the result of this one.
        std::filesystem::remove(dir / "out.wav");
        EXPECT_EQ(Run(request), c.exit) << err.str();
        if (c.exit != 0) {
            EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
            EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
            continue;
        }
        const auto bytes = test::ExpectModuleWav(test::ReadBytes(dir / "out.wav"), 15625);
        // A wrong size ends the test, since the ranges below index into the first and last 30
        // bytes.
        ASSERT_EQ(bytes.size(), 15625u);
        // The fades silence the first and last samples of the loud tone;
        // without them the tone is there at once.
        const auto loudest = [&](std::size_t from, std::size_t to) {
            int m = 0;
            for (std::size_t i = from; i < to; ++i) m = std::max(m, std::abs(bytes[i] - 128));
            return m;
        };
        // Silence is 128 in unsigned 8-bit sound, so loudest gives the largest distance from it.
        // The tone at 0.25 of full scale reaches about 32. Thirty samples are about 2 ms, nearly
        // two periods of 1000 Hz, so an unfaded tone must pass 20 there, while a 250 ms fade has
        // barely begun to open and the bound of 3 leaves some room for dither.
        if (c.fadeIn) {
            EXPECT_LE(loudest(0, 30), 3);
            EXPECT_LE(loudest(bytes.size() - 30, bytes.size()), 3);
        } else {
            EXPECT_GE(loudest(0, 30), 20);
        }
    }
}

}  // namespace
}  // namespace kx
