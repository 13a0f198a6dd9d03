#include "model/ServoCurve.h"

#include "model/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace kx {
namespace {

// Sets the leading points and leaves the rest at the centre, 127. The index is not checked, so the
// list may hold at most ServoPointCount values.
ServoPoints Points(std::initializer_list<int> first) {
    ServoPoints p;
    p.fill(127);
    int i = 0;
    for (int v : first) p[i++] = std::uint8_t(v);
    return p;
}

std::int64_t Pages(int l) { return std::int64_t(l) * 256; }

// One entry a page of A1, never fewer than the 4096 of 1 MiB; growing
// repeats the last entry and never shrinks.
TEST(ServoCurve, LengthFollowsA1PastOneMiB) {
    struct Case { std::int64_t totalLen; std::size_t entries; };
    // The count rounds up: a single byte past 1 MiB already needs a 4097th entry.
    const Case cases[] = {{-5, 4096}, {0, 4096}, {1 << 20, 4096}, {(1 << 20) + 1, 4097},
                          {(4 << 20) - 256, 16383}, {4 << 20, 16384}, {(16 << 20) - 1, 65536}};
    for (const auto& c : cases) EXPECT_EQ(ServoCurveEntriesFor(c.totalLen), c.entries) << c.totalLen;

    std::vector<std::uint8_t> curve(4096, 127);
    curve.back() = 200;
    ExtendServoCurve(curve, 5000);
    ASSERT_EQ(curve.size(), 5000u);
    EXPECT_EQ(curve[4094], 127);
    EXPECT_EQ(curve[4096], 200);
    EXPECT_EQ(curve[4999], 200);
    ExtendServoCurve(curve, 100);
    EXPECT_EQ(curve.size(), 5000u);
    // With no last entry to repeat, the new ones take the centre.
    std::vector<std::uint8_t> none;
    ExtendServoCurve(none, 3);
    EXPECT_EQ(none, std::vector<std::uint8_t>(3, kServoCentre));

    EXPECT_EQ(ServoCurveToKeep(curve, 1000).size(), 4096u);
    EXPECT_EQ(ServoCurveToKeep(curve, 4 << 20).size(), 5000u);  // no more than it holds
}

TEST(ServoCurve, SlidersToPoints) {
    SliderPositions pos{};
    // A point is 127 minus the slider, so 125 gives 2 and -125 gives 252.
    pos[0] = 0, pos[1] = -10, pos[2] = 125, pos[3] = -125, pos[18] = 40;
    ServoPoints p = ServoPointsFromSliders(pos);
    EXPECT_EQ(p[0], 127);
    EXPECT_EQ(p[1], 137);
    EXPECT_EQ(p[2], 2);
    EXPECT_EQ(p[3], 252);
    EXPECT_EQ(p[18], 87);
}

TEST(ServoCurve, InterpolationRoundsHalvesToEven) {
    struct Case { int a, b; std::vector<int> entries; };
    // The offset from a is rounded, not the sum: 127 + 2.5 would round to 130, but 2.5 goes to 2
    // and gives 129. Falling pairs mirror this, 137 - 2.5 giving 135.
    const Case cases[] = {
        {127, 137, {127, 129, 132, 135, 137}},  // 2.5 -> 2, 7.5 -> 8
        {137, 127, {137, 135, 132, 129, 127}},
        {127, 127, {127, 127, 127, 127, 127}},
        {2, 252, {2, 64, 127, 190, 252}},  // 62.5 -> 62, 187.5 -> 188
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, kServoCurveLength> curve{};
        BuildServoCurve(curve, Pages(72), Points({c.a, c.b}));  // step 4
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(curve[i], c.entries[i]) << c.a << "->" << c.b << " entry " << i;
    }
}

TEST(ServoCurve, ExactHalvesWithStepsThatAreNotPowersOfTwo) {
    // (b - a) * r / step is exactly x.5 here; a quotient taken in floating
    // point lands on either side of it.
    struct Case { int step, a, b, r, entry; };
    // Both directions round the same offset: 29 * 7 / 14 = 14.5 goes to 14, giving 100 + 14 when
    // rising and 129 - 14 when falling.
    const Case cases[] = {
        {14, 100, 129, 7, 114},  // 14.5 -> 14
        {14, 129, 100, 7, 115},
        {18, 2, 77, 15, 64},     // 62.5 -> 62
        {18, 77, 2, 15, 15},
        {6, 10, 15, 3, 12},      // 2.5 -> 2
        {6, 10, 17, 3, 14},      // 3.5 -> 4
        {10, 50, 57, 5, 54},     // 3.5 -> 4
        {7, 10, 20, 3, 14},      // 4.28 -> 4
        {7, 10, 20, 4, 16},      // 5.71 -> 6
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, kServoCurveLength> curve{};
        // 18 * step pages make L / 18 exactly the wanted step, and r < step keeps the entry
        // between the first two points.
        BuildServoCurve(curve, Pages(18 * c.step), Points({c.a, c.b}));
        EXPECT_EQ(curve[c.r], c.entry) << "step " << c.step << " " << c.a << "->" << c.b << " r " << c.r;
    }
}

TEST(ServoCurve, PointsLandOnMultiplesOfStepAndNothingPastL) {
    std::array<std::uint8_t, kServoCurveLength> curve;
    curve.fill(0x55);
    ServoPoints p;
    for (int j = 0; j < ServoPointCount; ++j) p[j] = std::uint8_t(100 + 2 * j);
    BuildServoCurve(curve, Pages(36) + 255, p);  // L = 36, step 2
    for (int j = 0; j < ServoPointCount; ++j) EXPECT_EQ(curve[2 * j], p[j]) << j;
    EXPECT_EQ(curve[1], 101);
    EXPECT_EQ(curve[37], 0x55);
    EXPECT_EQ(curve[4095], 0x55);
}

TEST(ServoCurve, LevelAfterTheLastPoint) {
    std::array<std::uint8_t, kServoCurveLength> curve;
    curve.fill(0x55);
    ServoPoints p = Points({});
    p[18] = 200;
    p[17] = 190;
    // 35 / 18 is cut to 1, so the last point sits at entry 18 and its value has to fill 19..35.
    BuildServoCurve(curve, Pages(35), p);  // step 1
    for (int i = 18; i <= 35; ++i) EXPECT_EQ(curve[i], 200) << i;
    EXPECT_EQ(curve[17], 190);
    EXPECT_EQ(curve[36], 0x55);
}

TEST(ServoCurve, ShortSlotGivesCentreEverywhere) {
    // Below 18 full pages the step would be 0, so the points are ignored and the whole array is
    // set to 127.
    for (std::int64_t total : {std::int64_t(0), Pages(17) + 255, std::int64_t(-5000)}) {
        std::array<std::uint8_t, kServoCurveLength> curve;
        curve.fill(9);
        BuildServoCurve(curve, total, Points({200, 3}));
        for (auto v : curve) ASSERT_EQ(v, 127) << total;
    }
    // 18 pages: step 1, entries 0..18 from the points, the rest untouched.
    std::array<std::uint8_t, kServoCurveLength> curve;
    curve.fill(9);
    BuildServoCurve(curve, 4863, Points({}));
    for (int i = 0; i <= 18; ++i) EXPECT_EQ(curve[i], 127);
    EXPECT_EQ(curve[19], 9);
}

// The line through each segment, entry by entry, with the rounding of
// DivideRoundHalfEven: what the run-by-run filling must give.
std::vector<std::uint8_t> EntryByEntry(std::int64_t totalLen, const ServoPoints& p, std::size_t size) {
    std::vector<std::uint8_t> out(size, 0xEE);
    const std::int64_t L = totalLen / 256, step = L / 18;
    for (std::int64_t i = 0; i <= L && i < std::int64_t(size); ++i) {
        if (i >= 18 * step) {
            out[std::size_t(i)] = p[18];
            continue;
        }
        const std::int64_t j = i / step, r = i % step;
        const int a = p[std::size_t(j)], b = p[std::size_t(j + 1)];
        out[std::size_t(i)] = std::uint8_t(b >= a ? a + int(DivideRoundHalfEven((b - a) * r, step))
                                                  : a - int(DivideRoundHalfEven((a - b) * r, step)));
    }
    return out;
}

TEST(ServoCurve, RunsOfALevelAreTheEntriesTheLinePutsThere) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0, 255);
    // Steps below, near and far above the 250 levels a segment can climb.
    for (int step : {1, 2, 3, 5, 7, 127, 249, 250, 251, 513, 3640}) {
        for (int round = 0; round < 4; ++round) {
            ServoPoints p;
            for (auto& v : p) v = std::uint8_t(byte(rng));
            if (round == 0) p.fill(9);               // flat
            if (round == 1) p[3] = p[4] = 0, p[5] = 255;  // the widest climb
            const std::int64_t total = Pages(18 * step + step / 2);
            std::vector<std::uint8_t> curve(std::size_t(total / 256) + 5, 0xEE);
            BuildServoCurveEntries(curve, total, p, 0, std::int64_t(curve.size()));
            ASSERT_EQ(curve, EntryByEntry(total, p, curve.size())) << "step " << step << " round " << round;
            // A part of it from anywhere, ending anywhere: only those entries.
            std::vector<std::uint8_t> part(curve.size(), 0xEE), want(curve.size(), 0xEE);
            const std::int64_t from = step + step / 3, to = 7 * step + 1;
            BuildServoCurveEntries(part, total, p, from, to);
            std::copy(curve.begin() + from, curve.begin() + to + 1, want.begin() + from);
            ASSERT_EQ(part, want) << "step " << step;
        }
    }
}

// A slider step rebuilds what the moved point shapes; the curve it leaves
// is the curve a whole rebuild makes, over any sequence of steps: the first
// and last point, several at once, the length of A1 changing under it (to
// nothing, to too short for the points, to 16 MiB).
TEST(ServoCurve, ABuilderStepGivesTheWholeRebuild) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pos(kServoMin, kServoMax), point(0, ServoPointCount - 1), kind(0, 9);
    const std::int64_t lengths[] = {0, 17 * 256, Pages(18), Pages(19) + 77, Pages(4096), std::int64_t(16) << 20,
                                    (std::int64_t(16) << 20) - 1};
    for (const std::int64_t start : lengths) {
        std::int64_t total = start;
        std::vector<std::uint8_t> curve(std::max<std::size_t>(ServoCurveEntriesFor(std::int64_t(16) << 20), 1), 0x55);
        TServoCurveBuilder builder;
        SliderPositions s{};
        std::int64_t built = -1;  // the length of the last build
        for (int round = 0; round < 60; ++round) {
            const int k = kind(rng);
            if (k == 0) {
                s[0] = pos(rng);
            } else if (k == 1) {
                s[18] = pos(rng);
            } else if (k == 2) {
                for (int& v : s) v = pos(rng);
            } else if (k == 3) {
                total = lengths[std::size_t(point(rng)) % std::size(lengths)];
            } else {
                int& v = s[std::size_t(point(rng))];
                v = std::clamp(v + (k % 2 ? 1 : -1) * (1 + k), kServoMin, kServoMax);
            }
            const ServoPoints p = ServoPointsFromSliders(s);
            std::vector<std::uint8_t> whole = curve;
            BuildServoCurve(whole, total, p);
            const ServoEntryRange written = builder.Build(curve, total, p);
            ASSERT_EQ(curve, whole) << "A1 " << start << " round " << round << " kind " << k;
            if (k >= 4 && built == total && total / 256 >= 18 * 16) {
                // One point moved: no more than its two segments were written.
                EXPECT_LE(written.Last - written.First + 1, 2 * ((total / 256) / 18) + (total / 256) % 18 + 1);
            }
            built = total;
        }
    }
}

TEST(ServoCurve, ABuilderRebuildsWholeWhatAnotherWriterReplaced) {
    const std::int64_t total = Pages(18 * 40);
    std::vector<std::uint8_t> curve(ServoCurveEntriesFor(total), 127);
    TServoCurveBuilder builder;
    SliderPositions s{};
    s[4] = 30;
    builder.Build(curve, total, ServoPointsFromSliders(s));
    s[9] = -20;
    auto whole = [&](std::vector<std::uint8_t> c) {
        BuildServoCurve(c, total, ServoPointsFromSliders(s));
        return c;
    };
    // A curve read from a file: its points differ from the sliders'.
    std::fill(curve.begin(), curve.end(), 200);
    builder.Build(curve, total, ServoPointsFromSliders(s));
    EXPECT_EQ(curve, whole(curve));
    // One that happens to keep every point's byte is rebuilt once forgotten.
    curve[41] ^= 1;
    builder.Forget();
    s[9] = -21;
    builder.Build(curve, total, ServoPointsFromSliders(s));
    EXPECT_EQ(curve, whole(curve));
    // Another buffer is another curve.
    std::vector<std::uint8_t> other(curve.size(), 3);
    builder.Build(other, total, ServoPointsFromSliders(s));
    EXPECT_EQ(other, whole(std::vector<std::uint8_t>(curve.size(), 3)));
}

TEST(ServoCurve, NeverWritesPastTheDestination) {
    std::vector<std::uint8_t> buf(kServoCurveLength + 16, 0xEE);
    std::span<std::uint8_t> dest(buf.data(), kServoCurveLength);
    // The step is 1820, so point 3 would fall on entry 5460. Writing has to stop at the span's
    // end, with entry 4095 still filled.
    BuildServoCurve(dest, std::int64_t(8) * 1024 * 1024, Points({2, 252}));  // L = 32768
    for (std::size_t i = kServoCurveLength; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xEE);
    EXPECT_NE(dest[kServoCurveLength - 1], 0xEE);
}

TEST(ServoCurve, SlidersReadBackUnchanged) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(kServoMin, kServoMax);
    // 35 and 36 lie on either side of a step change. At 4095 the step is 227 and the last point,
    // entry 4086, is still inside the curve.
    for (int L : {18, 19, 35, 36, 37, 100, 4095}) {
        SliderPositions s;
        for (int& v : s) v = pos(rng);
        TServoCurve curve;
        BuildServoCurve(curve.Span(), Pages(L), ServoPointsFromSliders(s));
        auto back = SlidersFromCurve(curve.Span(), Pages(L));
        ASSERT_TRUE(back.has_value()) << L;
        EXPECT_EQ(*back, s) << L;
    }
}

TEST(ServoCurve, SlidersFromCurveWithNoValueEntries) {
    TServoCurve curve;
    const int step = 3;
    curve.Bytes[0] = 0;              // no previous point: 127 held at 125
    curve.Bytes[1 * step] = 150;     // -23
    curve.Bytes[2 * step] = 255;     // takes point 2's value
    curve.Bytes[3 * step] = 0;       // and again
    curve.Bytes[4 * step] = 1;       // 126 held at 125
    auto s = SlidersFromCurve(curve.Span(), Pages(18 * step));
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)[0], 125);
    EXPECT_EQ((*s)[1], -23);
    EXPECT_EQ((*s)[2], -23);
    EXPECT_EQ((*s)[3], -23);
    EXPECT_EQ((*s)[4], 125);
    EXPECT_EQ((*s)[5], 0);

    curve.Bytes[0] = 255;
    // With no earlier point to copy, 127 - 255 = -128 is held at -125.
    EXPECT_EQ((*SlidersFromCurve(curve.Span(), Pages(54)))[0], -125);
    EXPECT_FALSE(SlidersFromCurve(curve.Span(), Pages(17)).has_value());
}

TEST(ServoCurve, SlidersFromCurveStayInsideTheCurve) {
    // A module with more memory than the curve covers: points past the end
    // take the previous value instead of reading beyond the array.
    TServoCurve curve;
    curve.Bytes[0] = 100;
    const std::int64_t step = 400;  // point 11 and later lie past entry 4095
    curve.Bytes[10 * step] = 110;
    auto s = SlidersFromCurve(curve.Span(), Pages(18 * step));
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)[10], 17);
    for (int i = 11; i < ServoPointCount; ++i) EXPECT_EQ((*s)[i], 17) << i;
}

// 4864 is 19 * 256. An 18-page slot still gets its curve from the points, but its sliders do not
// count as usable.
TEST(ServoCurve, SlidersUsableFromNineteenPages) {
    EXPECT_FALSE(ServoSlidersUsable(4863));
    EXPECT_TRUE(ServoSlidersUsable(4864));
    EXPECT_FALSE(ServoSlidersUsable(-100000));
}

TEST(ServoCurve, SwitchFunctionAndTexts) {
    struct Case { std::uint8_t in, out; };
    // The change lies between 127 and 128, and both results avoid 0 and 255, the bytes without a
    // value.
    for (auto c : {Case{0, 1}, Case{127, 1}, Case{128, 254}, Case{200, 254}, Case{100, 1}, Case{255, 254}})
        EXPECT_EQ(SwitchFunctionByte(c.in), c.out) << int(c.in);
    // The servo text turns the sign round, while the switch text keeps it.
    EXPECT_EQ(ServoSliderText(-125), "125%");
    EXPECT_EQ(ServoSliderText(125), "-125%");
    EXPECT_EQ(ServoSliderText(0), "0%");
    EXPECT_EQ(SwitchPositionText(-40), "-40%");
}

}  // namespace
}  // namespace kx
