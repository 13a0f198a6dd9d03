// Helpers for the conversion tests: a scratch folder, input files made with
// libsndfile, and the module WAV read back field by field.
#pragma once

#include "support/FileContents.h"
#include "support/TempDir.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace kx::test {

// The tests' temporary folder, its files named as dir / "in.wav".
class ScratchDir : public TempDir {
public:
    std::string operator/(const std::string& name) const { return File(name); }
    const std::string& path() const { return Path(); }
};

// Writes `frames` frames; sample(frame, channel) gives the value in -1..1.
inline void WriteSoundFile(const std::string& path, int format, int rate, int channels, int frames,
                           const std::function<double(int, int)>& sample) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion leaves only this helper; the calling test runs on without the file.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> data(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) data[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(sample(i, c));
    // Must come before the write: values beyond full scale are then clipped, not wrapped, when
    // libsndfile converts them to an integer format.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    EXPECT_EQ(sf_writef_float(f, data.data(), frames), frames);
    sf_close(f);
}

// The channel is ignored, so each channel carries the same tone.
inline std::function<double(int, int)> Tone(double freq, int rate, double amplitude) {
    return [=](int i, int) { return amplitude * std::sin(2.0 * std::numbers::pi * freq * i / rate); };
}

// The top byte is widened before its shift, as 0x80 or more shifted by 24 would not fit an int.
// The bytes 09 3D 00 00 give 0x3D09, 15625. The caller makes sure that four bytes are there.
inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// Checks every header field of an 8-bit mono PCM WAV with a 16-byte format
// chunk and the data right behind it; returns the audio bytes.
inline std::vector<std::uint8_t> ExpectModuleWav(const std::vector<std::uint8_t>& file, std::uint32_t rate) {
    if (file.size() < 44) {
        ADD_FAILURE() << "file of " << file.size() << " bytes";
        return {};
    }
    const std::uint32_t n = Le32(file, 40);
    EXPECT_EQ(Tag(file, 0), "RIFF");
    // RIFF pads a chunk of odd length with one byte that the chunk's own size leaves out: 5 audio
    // bytes give 42 here and a file of 50.
    EXPECT_EQ(Le32(file, 4), 36 + n + (n & 1));
    EXPECT_EQ(Tag(file, 8), "WAVE");
    EXPECT_EQ(Tag(file, 12), "fmt ");
    EXPECT_EQ(Le32(file, 16), 16u);
    EXPECT_EQ(Le16(file, 20), 1);   // PCM
    EXPECT_EQ(Le16(file, 22), 1);   // mono
    EXPECT_EQ(Le32(file, 24), rate);
    EXPECT_EQ(Le32(file, 28), rate);
    EXPECT_EQ(Le16(file, 32), 1);
    EXPECT_EQ(Le16(file, 34), 8);
    EXPECT_EQ(Tag(file, 36), "data");
    EXPECT_EQ(file.size(), 44u + n + (n & 1));
    // The checks above don't stop the function, so a data size larger than the file must be caught
    // before the range is built. The pad byte is not returned.
    if (file.size() < 44u + n) return {};
    return {file.begin() + 44, file.begin() + 44 + n};
}

// Frequency from the upward crossings of the silence line, interpolated
// between samples.
inline double MeasureFrequency(const std::vector<std::uint8_t>& bytes, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const double a = bytes[i - 1] - 128.0, b = bytes[i] - 128.0;
        if (a < 0 && b >= 0) {
            // The crossing's place between two samples: from -3 to 1 it lies 3/4 of a step after
            // the first. b is above a here, so the divisor is never zero.
            const double at = static_cast<double>(i - 1) + (-a) / (b - a);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // N crossings enclose N - 1 periods: three of them spread over 62.5 samples at 15625 Hz give 2
    // * 15625 / 62.5 = 500 Hz.
    return (crossings - 1) * rate / (last - first);
}

}  // namespace kx::test
