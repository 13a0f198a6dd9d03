// The playback cursor, the servo marker and the servo arm as pictures.
#include "model/PlayCursor.h"
#include "model/WaveformRaster.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kx {
namespace {

int Count(const TBitmap& b, TColor c) { return int(std::count(b.Pixels.begin(), b.Pixels.end(), c)); }

// The column is offset * width / length, rounded down: 500 * 256 / 1000 = 128. An offset outside
// the data, or data of length 0, gives -1.
TEST(PlayCursor, ColumnsAreWhereTheWaveformPutsTheBytes) {
    const struct {
        std::int64_t offset, length;
        int width, want;
    } cases[] = {{0, 1000, 256, 0},     {999, 1000, 256, 255}, {500, 1000, 256, 128}, {1000, 1000, 256, -1},
                 {-1, 1000, 256, -1},   {10, 0, 256, -1},      {3, 4, 256, 192},     {1 << 20, (1 << 20) + 1, 256, 255}};
    for (const auto& c : cases) EXPECT_EQ(CursorColumn(c.offset, c.length, c.width), c.want) << c.offset;
}

TEST(PlayCursor, TheLineAndTheMarker) {
    TBitmap b(256, 64, 0xF0F0F0);
    DrawPlayCursor(b, 100);
    EXPECT_EQ(Count(b, kWaveCursor), 64);
    // Together with the count of 64 this proves that no other column was touched.
    for (int y = 0; y < 64; ++y) EXPECT_EQ(b.At(100, y), kWaveCursor);
    DrawPlayCursor(b, 300);  // off the picture: nothing
    EXPECT_EQ(Count(b, kWaveCursor), 64);

    TBitmap m(256, 64, 0xF0F0F0);
    DrawServoMarker(m, 50, 227, false);
    EXPECT_EQ(Count(m, kWaveServo), 25);
    EXPECT_EQ(m.At(50, WaveY(227, 64)), kWaveServo);
    // As a switch the curve is drawn at 254 or 1.
    TBitmap s(256, 64, 0xF0F0F0);
    // 130 is neither of the two switch heights, so a hit at 254 shows that the value was taken as
    // on.
    DrawServoMarker(s, 50, 130, true);
    EXPECT_EQ(s.At(50, WaveY(254, 64)), kWaveServo);
}

TEST(PlayCursor, TheArmTurnsWithThePositionAndTheLampSaysOnOrOff) {
    // Counts arm pixels on each side of the middle. The bottom six rows are left out, so what is
    // drawn there counts for neither side.
    auto leftAndRight = [](std::optional<std::uint8_t> v) {
        TBitmap b(44, 27);
        DrawServoArm(b, v, false, 0xF0F0F0);
        int left = 0, right = 0;
        for (int y = 0; y < b.Height - 6; ++y)
            for (int x = 0; x < b.Width; ++x)
                if (b.At(x, y) == kServoArm) (x < b.Width / 2 - 1 ? left : right) += 1;
        return std::pair{left, right};
    };
    // 127 is the centre, so 27 must lean left and 227 equally far right.
    const auto [l1, r1] = leftAndRight(127 - 100);
    EXPECT_GT(l1, 5);
    EXPECT_EQ(r1, 0);
    const auto [l2, r2] = leftAndRight(127 + 100);
    EXPECT_EQ(l2, 0);
    EXPECT_GT(r2, 5);
    const auto [l3, r3] = leftAndRight(std::nullopt);
    EXPECT_EQ(l3 + r3, 0) << "no arm without a position";

    TBitmap lamp(44, 27);
    DrawServoArm(lamp, 200, true, 0xF0F0F0);
    EXPECT_GT(Count(lamp, kLampOn), 100);
    // Draws over the same picture, so the lit lamp has to be covered completely.
    DrawServoArm(lamp, 100, true, 0xF0F0F0);
    EXPECT_EQ(Count(lamp, kLampOn), 0);
    EXPECT_GT(Count(lamp, kLampOff), 100);
}

TEST(PlayCursor, TheTextBesideTheArm) {
    const struct {
        std::optional<std::uint8_t> v;
        bool switched;
        const char* want;
    } cases[] = {{127, false, "0%"},   {164, false, "+37%"}, {122, false, "-5%"}, {2, false, "-125%"},
                 {252, false, "+125%"}, {128, true, "on"},    {127, true, "off"}, {std::nullopt, false, ""}};
    // The percentage is the value minus 127, with its sign: 164 gives +37% and 2 gives -125%. As a
    // switch, 128 is the lowest value that reads on, and without a position the text is empty.
    for (const auto& c : cases) EXPECT_EQ(ServoNowText(c.v, c.switched), c.want);
}

}  // namespace
}  // namespace kx
