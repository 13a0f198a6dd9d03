/*
 * Checks the conversion from float samples to the module's bytes, 0x01 to 0xFE with silence at
 * 0x80, and the gain that is applied before it. The quantiser is tested alone first, then the
 * gain, then both in a row as a conversion runs them: Normalise scales the vector in place and
 * QuantiseToModuleBytes turns the result into bytes.
 */
#include "convert/Quantise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kx {
namespace {

// The expected byte is 128 + 128 * x, rounded and held within 0x01..0xFE: 0.7 / 128 gives 128.7,
// so 0x81, and 1.0 gives 256, so 0xFE. NaN has no order to clamp by and must come out as silence.
TEST(QuantiseSample, MapsFullScaleIntoAudioBytes) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x;
        int byte;
    } cases[] = {
        {0.0f, 0x80},          {-1.0f, 0x01},         {1.0f, 0xFE},           {127.0f / 128, 0xFE},
        {126.0f / 128, 0xFE},  {125.0f / 128, 0xFD},  {-127.0f / 128, 0x01},  {-126.0f / 128, 0x02},
        {0.3f / 128, 0x80},    {0.7f / 128, 0x81},    {-0.7f / 128, 0x7F},    {2.0f, 0xFE},
        {-3.0f, 0x01},         {inf, 0xFE},           {-inf, 0x01},           {std::nanf(""), 0x80},
    };
    for (const auto& c : cases) EXPECT_EQ(QuantiseSample(c.x), c.byte) << "x = " << c.x;
}

TEST(QuantiseSample, GivesBackEveryAudioByteOfAnEightBitFile) {
    // An 8-bit unsigned file reads as (b - 128) / 128.
    for (int b = 0x01; b <= 0xFE; ++b) EXPECT_EQ(QuantiseSample((b - 128) / 128.0f), b);
    EXPECT_EQ(QuantiseSample((0x00 - 128) / 128.0f), 0x01);
    EXPECT_EQ(QuantiseSample((0xFF - 128) / 128.0f), 0xFE);
}

TEST(Normalise, BringsTheLoudestSideToItsRailWithoutClipping) {
    const struct {
        std::vector<float> in;
        float gain;
    } cases[] = {
        // The positive side has one step less room (FE) than the negative (01).
        {{0.25f, -0.25f}, (126.0f / 128) / 0.25f},
        {{0.1f, -0.5f}, (127.0f / 128) / 0.5f},
        {{0.5f}, (126.0f / 128) / 0.5f},
        {{-0.5f}, (127.0f / 128) / 0.5f},
        {{2.0f, -1.0f}, (126.0f / 128) / 2.0f},  // louder than full scale: turned down
        {{0.0f, 0.0f}, 1.0f},                    // silence stays silence
        {{std::nanf(""), std::numeric_limits<float>::infinity(), 0.5f}, (126.0f / 128) / 0.5f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(NormaliseGain(c.in), c.gain);
        std::vector<float> v = c.in;
        Normalise(v);
        for (float x : v)
            if (std::isfinite(x)) {
                // At the wanted gain the peak lands on 254 or 1; the half step leaves room for
                // float rounding and still rounds to a byte in range.
                EXPECT_LE(128.0 + 128.0 * x, 254.5);
                EXPECT_GE(128.0 + 128.0 * x, 0.5);
            }
    }
}

TEST(Normalise, QuietToneReachesARail) {
    std::vector<float> tone;
    for (int i = 0; i < 1000; ++i) tone.push_back(0.05f * std::sin(i * 0.1f));
    Normalise(tone);
    const auto bytes = QuantiseToModuleBytes(tone);
    int lo = 255, hi = 0;
    for (auto b : bytes) {
        lo = std::min<int>(lo, b);
        hi = std::max<int>(hi, b);
    }
    EXPECT_EQ(hi, 0xFE);
    EXPECT_LE(lo, 0x03);
}

}  // namespace
}  // namespace kx
