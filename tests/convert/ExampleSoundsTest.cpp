/*
 * Holds the shipped example waves to the sounds built in code: a file has to pass the wave check
 * at kRate16k and carry the very bytes that QuantiseToModuleBytes makes of the samples. Those
 * samples are also tested for loudness and headroom. The engine hum gets a test of its own, for it
 * is meant to be repeated end to start.
 */
#include "convert/ExampleSounds.h"

#include "convert/ModuleWav.h"
#include "convert/Quantise.h"
#include "convert/SoundFiles.h"
#include "files/ByteSource.h"
#include "files/WaveCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kx {
namespace {

TEST(ExampleSounds, ShippedFilesAreWhatTheGeneratorMakesAndTheImportTakes) {
    for (const auto& sound : ExampleSounds()) {
        SCOPED_TRACE(sound.fileName);
        const std::string path = std::string(KX_EXAMPLES_DIR) + "/" + sound.fileName;
        const WaveCheck check = CheckWaveFile(TFileSource(path));
        EXPECT_TRUE(check.Ok());
        EXPECT_EQ(check.Rate, kRate16k);
        const auto file = test::ReadBytes(path);
        const auto bytes = test::ExpectModuleWav(file, kRate16k);
        EXPECT_GE(bytes.size(), 2000u);
        EXPECT_LE(bytes.size(), 40000u);
        // 0x00 and 0xFF are the marks that end a sound and a phase in a slot's image, so neither
        // may turn up as a sample.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x00), 0);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xFF), 0);
        // Regenerate with kxvaze-make-examples when this differs.
        EXPECT_EQ(bytes, QuantiseToModuleBytes(sound.samples));
        // Loud enough to hear on the module, and not clipped.
        const auto [lo, hi] = std::minmax_element(sound.samples.begin(), sound.samples.end());
        EXPECT_GT(std::max(-*lo, *hi), 0.5f);
        EXPECT_LT(std::max(-*lo, *hi), 126.0f / 128);
    }
}

TEST(ExampleSounds, EngineHumLoopsWithoutAStep) {
    const auto s = EngineHum();
    ASSERT_GT(s.size(), 2u);
    float largestStep = 0;
    for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    // Going round plays front() right after back(), so that jump may not exceed the largest step
    // inside the sound.
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep);
}

}  // namespace
}  // namespace kx
