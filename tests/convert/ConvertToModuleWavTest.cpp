/*
 * Runs the converter end to end. Each test but the last writes its input files into a scratch
 * folder, converts them, and checks both the returned ConvertResult and the bytes that come out.
 * The wanted sound is 8-bit mono at 15625 or 7812 Hz, with the byte values 00 and FF kept out of
 * it because they serve as marks. ConvertToModuleWav is tested from file to file, refusals
 * included; ConvertToModuleBytes, which fills a vector, is tested for its length limit and against
 * a reference made in separate steps. The last test formats a hand-made result and touches no
 * file.
 */
#include "convert/ConvertToModuleWav.h"

#include "convert/Fade.h"
#include "convert/SoundFiles.h"
#include "files/ByteSource.h"
#include "files/WaveCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace kx {
namespace {

using test::ReadBytes;
using test::ScratchDir;

// With both marks excluded, a sample byte may run from 0x01 to 0xFE.
bool HasMarkBytes(const std::vector<std::uint8_t>& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0x00 || b == 0xFF; });
}

// One input file and the rate to convert it to. The format is libsndfile's code, a container
// combined with a sample encoding. The name also becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct ToneCase {
    const char* name;
    int format;
    int inRate;
    int channels;
    int outRate;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ToneCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

class ConvertTone : public testing::TestWithParam<ToneCase> {};

TEST_P(ConvertTone, KeepsLengthAndFrequencyInTheModuleFormat) {
    const ToneCase& c = GetParam();
    ScratchDir dir;
    const int frames = c.inRate;  // one second
    // Full scale, so that quantising has to clip to stay out of 00 and FF.
    test::WriteSoundFile(dir / "in.wav", c.format, c.inRate, c.channels, frames, test::Tone(1000.0, c.inRate, 1.0));

    // The options are filled by position: the output rate first, then whether to normalise.
    // Reordering the fields of ConvertOptions would change what these calls mean.
    const ConvertResult r = ConvertToModuleWav(dir / "in.wav", dir / "out.wav", {c.outRate, false});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.inputRate, c.inRate);
    EXPECT_EQ(r.inputChannels, c.channels);
    EXPECT_EQ(r.inputFrames, frames);
    EXPECT_EQ(r.outputRate, c.outRate);
    // As the input lasts one second, this comes to the output rate itself: 44100 * 15625 / 44100 =
    // 15625. The cast keeps the division from being done in integers.
    EXPECT_EQ(r.outputFrames, std::llround(double(frames) * c.outRate / c.inRate));

    const auto bytes = test::ExpectModuleWav(ReadBytes(dir / "out.wav"), c.outRate);
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), r.outputFrames);
    EXPECT_FALSE(HasMarkBytes(bytes));
    EXPECT_NEAR(test::MeasureFrequency(bytes, c.outRate), 1000.0, 10.0);
    // Loud enough to use the range: not turned down on the way.
    EXPECT_LE(*std::min_element(bytes.begin(), bytes.end()), 0x05);
    // 0xFA is 122 steps above the middle of 128, and 0x05 is 123 below it, so the tone must reach
    // about 95 percent of full scale on both sides.
    EXPECT_GE(*std::max_element(bytes.begin(), bytes.end()), 0xFA);

    // The tool's own import takes it.
    const WaveCheck check = CheckWaveFile(TFileSource(dir / "out.wav"));
    EXPECT_TRUE(check.Ok());
    EXPECT_EQ(check.Rate, c.outRate);
    // 44 bytes is the plain WAV header: 12 for RIFF, 24 for the format chunk and 8 for the head of
    // the data chunk. An additional chunk before the samples would move this offset.
    EXPECT_EQ(check.DataOffset, 44u);
    EXPECT_EQ(check.DataLen, bytes.size());

    // So does libsndfile.
    SF_INFO info{};
    SNDFILE* f = sf_open((dir / "out.wav").c_str(), SFM_READ, &info);
    // A failed open leaves no handle to ask, so the error text is fetched with a null one. The
    // test has to stop here, as the handle is closed below; the checks in between are EXPECTs, so
    // a failing one still gets to sf_close.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, c.outRate);
    EXPECT_EQ(info.frames, r.outputFrames);
    sf_close(f);
}

// The inputs cover mono and stereo, 8 and 16 bits, lossless and lossy coding, and rates from just
// above the output's (16000 to 15625) to several times it (44100 to 7812). The lambda names each
// test after its case instead of by number.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ConvertTone,
    testing::Values(ToneCase{"Stereo16bit44k_to_15625", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 15625},
                    ToneCase{"Stereo16bit44k_to_7812", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 7812},
                    ToneCase{"Mono8bit16k_to_15625", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 16000, 1, 15625},
                    ToneCase{"Mono8bit16k_to_7812", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 16000, 1, 7812},
                    ToneCase{"Flac48k_to_15625", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, 15625},
                    ToneCase{"Ogg22k_to_7812", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2, 7812}),
    [](const testing::TestParamInfo<ToneCase>& i) { return std::string(i.param.name); });

TEST(ConvertToModuleWav, ToneAboveTheNewNyquistFrequencyIsFilteredNotFolded) {
    ScratchDir dir;
    // 10 kHz cannot exist at 15625 Hz; a converter without a low-pass would
    // fold it to 5625 Hz at full loudness.
    test::WriteSoundFile(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100,
                         test::Tone(10000.0, 44100, 0.5));
    // Empty options stand for 15625 Hz without normalising; the checks below count on that rate.
    ASSERT_TRUE(ConvertToModuleWav(dir / "in.wav", dir / "out.wav", {}).ok);
    const auto bytes = test::ExpectModuleWav(ReadBytes(dir / "out.wav"), 15625);
    ASSERT_EQ(bytes.size(), 15625u);
    // The abrupt start and end of the tone are heard as clicks; between them
    // nothing may be left.
    for (std::size_t i = 8; i + 8 < bytes.size(); ++i) ASSERT_NEAR(bytes[i], 0x80, 1) << "at " << i;
}

TEST(ConvertToModuleWav, AveragesTheChannels) {
    ScratchDir dir;
    // At the module's own rate nothing is resampled, so the bytes are exact.
    test::WriteSoundFile(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 15625, 2, 100,
                         [](int, int ch) { return ch == 0 ? 0.5 : 0.0; });
    ASSERT_TRUE(ConvertToModuleWav(dir / "in.wav", dir / "out.wav", {}).ok);
    // The mean of 0.5 and 0 is 0.25, which gives 128 + 0.25 * 128 = 160, or 0xA0. Adding the
    // channels or taking just the left would give 0xC0, and taking just the right 0x80.
    EXPECT_EQ(test::ExpectModuleWav(ReadBytes(dir / "out.wav"), 15625), std::vector<std::uint8_t>(100, 0xA0));
}

TEST(ConvertToModuleWav, KeepsAModuleReadyFileByteForByteButTheMarks) {
    ScratchDir dir;
    // Holds both marks, the two values around the middle and two ordinary ones. Only the marks may
    // change, each to its nearest neighbour: 00 to 01 and FF to FE.
    const std::vector<std::uint8_t> in{0x00, 0x7F, 0xFF, 0x80, 0x10, 0xEF};
    test::WriteSoundFile(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 7812, 1, static_cast<int>(in.size()),
                         [&](int i, int) { return (in[i] - 128) / 128.0; });
    const ConvertResult r = ConvertToModuleWav(dir / "in.wav", dir / "out.wav", {7812, false});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(test::ExpectModuleWav(ReadBytes(dir / "out.wav"), 7812),
              (std::vector<std::uint8_t>{0x01, 0x7F, 0xFE, 0x80, 0x10, 0xEF}));
}

TEST(ConvertToModuleWav, NormaliseBringsAQuietSoundToTheFullRange) {
    ScratchDir dir;
    test::WriteSoundFile(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 22050,
                         test::Tone(440.0, 44100, 0.05));
    // The pass without normalising is the control: it shows that a quiet sound stays quiet unless
    // the gain is asked for. The second pass overwrites the first one's output.
    for (bool normalize : {false, true}) {
        ASSERT_TRUE(ConvertToModuleWav(dir / "in.wav", dir / "out.wav", {15625, normalize}).ok);
        const auto bytes = test::ExpectModuleWav(ReadBytes(dir / "out.wav"), 15625);
        // An empty range would make min_element return the end, which must not be dereferenced, so
        // this has to be an ASSERT.
        ASSERT_FALSE(bytes.empty());
        // Held as int so that a failure prints numbers; a uint8_t would be printed as a character.
        const int lo = *std::min_element(bytes.begin(), bytes.end());
        const int hi = *std::max_element(bytes.begin(), bytes.end());
        if (normalize) {
            // One gain serves the whole sound, so only the side with the larger peak has to touch
            // its limit. The other may stop a step or two short.
            EXPECT_TRUE(lo == 0x01 || hi == 0xFE) << lo << ".." << hi;
            EXPECT_LE(lo, 0x03);
            EXPECT_GE(hi, 0xFD);
        } else {
            // An amplitude of 0.05 is 0.05 * 128 = 6.4 steps, hence about 6 either side of the
            // middle.
            EXPECT_NEAR(lo, 128 - 6, 1);
            EXPECT_NEAR(hi, 128 + 6, 1);
        }
        EXPECT_NEAR(test::MeasureFrequency(bytes, 15625), 440.0, 4.4);
    }
}

TEST(ConvertToModuleWav, FloatFileBeyondFullScaleIsClippedAndNotANumberRefused) {
    ScratchDir dir;
    // A float file can hold samples beyond 1.0, which integer formats cannot. They must stop at
    // the outermost audio bytes, 0xFE and 0x01, and neither wrap round nor become marks.
    const std::vector<float> in{3.0f, -3.0f, 0.0f};
    test::WriteSoundFile(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 15625, 1, 3,
                         [&](int i, int) { return in[i]; });
    ASSERT_TRUE(ConvertToModuleWav(dir / "in.wav", dir / "out.wav", {}).ok);
    EXPECT_EQ(test::ExpectModuleWav(ReadBytes(dir / "out.wav"), 15625), (std::vector<std::uint8_t>{0xFE, 0x01, 0x80}));

    // A sample that is no number is refused, not taken as silence.
    const std::vector<float> nan{0.5f, std::nanf(""), 0.0f};
    test::WriteSoundFile(dir / "nan.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 15625, 1, 3,
                         [&](int i, int) { return nan[i]; });
    const ConvertResult r = ConvertToModuleWav(dir / "nan.wav", dir / "nan-out.wav", {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("1 of its samples are not numbers (NaN) or infinite"), std::string::npos) << r.message;
}

TEST(ConvertToModuleWav, RefusesBadInputWithAClearMessageAndWritesNothing) {
    ScratchDir dir;
    test::WriteBytes(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'm', 'o', 'd', 'u', 'l', 'e', '\n'});
    test::WriteSoundFile(dir / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0, test::Tone(1, 1, 0));
    test::WriteSoundFile(dir / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4410,
                         test::Tone(1000.0, 44100, 0.5));
    // One frame at 44100 Hz comes to 7812 / 44100 = 0.18 of a frame at 7812 Hz, which rounds to
    // none at all.
    test::WriteSoundFile(dir / "blip.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1, test::Tone(1, 1, 0));
    // Going from 8 to 7812 Hz would stretch the sound more than 976 times. The file itself is
    // sound, so the refusal has to come from the ratio of the rates.
    test::WriteSoundFile(dir / "slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8, 1, 100, test::Tone(1, 8, 0.5));
    const struct {
        std::string input;
        int rate;
        std::string says;
    } cases[] = {
        {dir / "notes.txt", 15625, "not a sound file"},
        {dir / "absent.wav", 15625, "cannot open it (No such file or directory)"},
        {dir.path(), 15625, "is a folder, not a sound file"},
        {dir / "empty.wav", 15625, "holds no sound"},
        {dir / "blip.wav", 7812, "too short"},
        {dir / "slow.wav", 7812, "its rate of 8 Hz is too far from 7812 Hz to convert"},
        {dir / "tone.wav", 22050, "unsupported output rate 22050"},
        {dir / "tone.wav", 16000, "unsupported output rate 16000"},
    };
    // Stands for an earlier output. A refused conversion must leave it as it was, so opening
    // out.wav for writing before the input has been accepted would fail the test.
    const std::vector<std::uint8_t> before(10, 0x42);
    for (const auto& c : cases) {
        // Written afresh for each case, so that damage done by one is not blamed on the next.
        test::WriteBytes(dir / "out.wav", before);
        const ConvertResult r = ConvertToModuleWav(c.input, dir / "out.wav", {c.rate, false});
        EXPECT_FALSE(r.ok) << c.input;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        // The three refusals about a rate need not name the input file; the other five must, so
        // that the user knows which file is meant.
        if (c.says.find("rate") == std::string::npos) {
            EXPECT_NE(r.message.find(c.input), std::string::npos) << r.message;
        }
        EXPECT_EQ(ReadBytes(dir / "out.wav"), before) << c.input;
    }
}

TEST(ConvertToModuleWav, OutputIntoAMissingFolderIsAnError) {
    ScratchDir dir;
    test::WriteSoundFile(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 15625, 1, 100, test::Tone(500, 15625, 0.5));
    // The input is good and the options are the defaults, so the missing folder is the only reason
    // to fail, and the message must name the output path.
    const ConvertResult r = ConvertToModuleWav(dir / "in.wav", dir / "no/such/out.wav", {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("no/such/out.wav"), std::string::npos) << r.message;
}

TEST(ConvertToModuleWav, InputMayBeTheOutput) {
    ScratchDir dir;
    test::WriteSoundFile(dir / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100, test::Tone(1000, 44100, 0.5));
    // Works only if the sound has been read before the file is replaced; emptying the output first
    // would destroy the input.
    const ConvertResult r = ConvertToModuleWav(dir / "a.wav", dir / "a.wav", {});
    ASSERT_TRUE(r.ok) << r.message;
    const auto bytes = test::ExpectModuleWav(ReadBytes(dir / "a.wav"), 15625);
    EXPECT_EQ(bytes.size(), 15625u);
    EXPECT_NEAR(test::MeasureFrequency(bytes, 15625), 1000.0, 10.0);
}

// A limit on the output: a sound that comes out at the limit is converted
// whole; one frame more is refused as too long.
TEST(ConvertToModuleBytes, ALimitRefusesOnlyWhatComesOutLonger) {
    ScratchDir dir;
    // 44100 Hz to 15625 Hz: 44100 frames give 15625 bytes; 4410 give 1562.5,
    // held as 1563.
    test::WriteSoundFile(dir / "second.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100,
                         [](int i, int) { return 0.3 * std::sin(i * 0.05); });
    test::WriteSoundFile(dir / "tenth.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4410,
                         [](int i, int) { return 0.3 * std::sin(i * 0.05); });
    // The limit counts output frames, which are bytes in 8-bit mono, and not input frames. -1
    // means no limit, while 0 is a real limit that refuses both sounds.
    struct Row {
        const char* file;
        std::int64_t maxFrames;
        bool tooLong;
    };
    const Row rows[] = {
        {"second.wav", -1, false},   {"second.wav", 15625, false}, {"second.wav", 15624, true},
        {"second.wav", 0, true},     {"tenth.wav", 1563, false},   {"tenth.wav", 1562, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " limit " + std::to_string(row.maxFrames));
        ConvertOptions options;
        options.maxFrames = row.maxFrames;
        std::vector<std::uint8_t> bytes;
        const ConvertResult r = ConvertToModuleBytes(dir / row.file, options, bytes);
        EXPECT_EQ(r.tooLong, row.tooLong);
        EXPECT_EQ(r.ok, !row.tooLong) << r.message;
        if (row.tooLong) {
            // A refusal must not hand back the part that would have fitted.
            EXPECT_TRUE(bytes.empty());
            EXPECT_NE(r.message.find("longer than the " + std::to_string(row.maxFrames) + " bytes that fit"),
                      std::string::npos)
                << r.message;
        } else {
            // The name is wrapped in a std::string so that the text is compared and not the
            // pointers.
            EXPECT_EQ(std::int64_t(bytes.size()), std::string(row.file) == "second.wav" ? 15625 : 1563);
        }
    }
}

// The conversion streams: only what a fade may still change is held back.
// Whatever the fades and rates, the bytes must be those of the whole sound
// read, faded and quantised in one go.
TEST(ConvertToModuleBytes, StreamingGivesTheBytesOfTheWholeSoundAtOnce) {
    ScratchDir dir;
    // The channels differ in frequency, so the mix matters. At 0.02 the sound spans only about 2.5
    // steps, where a small difference before quantising readily changes a byte.
    test::WriteSoundFile(dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3 * 44100,
                         [](int i, int ch) { return 0.02 * std::sin(i * (0.05 + 0.01 * ch)); });
    // 700 frames at 15625 Hz last 44.8 ms, so two fades of 30 ms overlap and one of 100 ms is
    // longer than the whole sound.
    test::WriteSoundFile(dir / "short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 15625, 1, 700,
                         [](int i, int) { return 0.02 * std::sin(i * 0.05); });
    // The loudest sample in the very last frames, which the final count
    // must keep for the gain: a file is read twice when normalised.
    test::WriteSoundFile(dir / "peak-at-end.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 15625, 1, 20000,
                         [](int i, int) { return i == 19999 ? -0.5 : 0.02 * std::sin(i * 0.05); });
    // Fades are in milliseconds. The rows include fades that overlap in the three-second file
    // (1900 + 1900 ms) and ones longer than the short file. Rows with four values leave normalize
    // false.
    const struct {
        const char* file;
        int rate;
        double fadeIn, fadeOut;
        bool normalize = false;
    } rows[] = {{"long.wav", 15625, 0, 0},     {"long.wav", 7812, 20, 30},    {"long.wav", 15625, 0, 2000},
                {"long.wav", 15625, 2500, 0},  {"long.wav", 15625, 1900, 1900}, {"short.wav", 15625, 30, 30},
                {"short.wav", 15625, 100, 0},  {"short.wav", 7812, 0, 100},
                {"long.wav", 15625, 20, 30, true}, {"long.wav", 7812, 0, 0, true}, {"short.wav", 7812, 0, 0, true},
                {"peak-at-end.wav", 15625, 0, 0, true}, {"peak-at-end.wav", 7812, 0, 0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " at " + std::to_string(row.rate) + ", fades " +
                     std::to_string(row.fadeIn) + " " + std::to_string(row.fadeOut) +
                     (row.normalize ? ", normalised" : ""));
        ConvertOptions options;
        options.rate = row.rate;
        options.fadeInMs = row.fadeIn;
        options.fadeOutMs = row.fadeOut;
        options.normalize = row.normalize;
        std::vector<float> sound;
        // The reference applies no gain of its own, so any normalising must already be in the
        // samples read here, ahead of the fades.
        ASSERT_TRUE(ReadSoundAtRate(dir / row.file, options, sound).ok);
        // The fades come after resampling, so their lengths are counted at the output rate: 2000
        // ms at 15625 Hz is 31250 samples.
        ApplyFades(sound, MsToSamples(row.fadeIn, row.rate), MsToSamples(row.fadeOut, row.rate));
        std::vector<std::uint8_t> bytes;
        const ConvertResult r = ConvertToModuleBytes(dir / row.file, options, bytes);
        ASSERT_TRUE(r.ok) << r.message;
        // An exact comparison is possible because the dither noise repeats for the same seed, and
        // both sides use the default one.
        EXPECT_EQ(bytes, QuantiseDithered(sound, options.dither, row.rate));
    }
}

TEST(ConvertSummary, NamesBothFilesRatesAndLength) {
    // Filled in by hand, as the summary needs only these numbers and the two names. The length
    // follows from the output: 31250 / 15625 = 2.000 s.
    ConvertResult r;
    r.ok = true;
    r.inputRate = 44100;
    r.inputChannels = 2;
    r.inputFrames = 88200;
    r.outputRate = 15625;
    r.outputFrames = 31250;
    EXPECT_EQ(ConvertSummary("in.flac", "out.wav", r),
              "in.flac (44100 Hz, 2 channels, 88200 frames) -> out.wav (8-bit mono, 15625 Hz, 31250 bytes, 2.000 s)");
}

}  // namespace
}  // namespace kx
