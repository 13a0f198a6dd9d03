#include "model/WaveformRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace kx {
namespace {

constexpr TColor kBg = 0xF0F0F0;

struct Slot {
    SampleHeader h;
    std::vector<std::uint8_t> image;
};

// An image laid out as the module keeps it.
Slot MakeSlot(std::vector<std::uint8_t> p1, std::vector<std::uint8_t> p2 = {}, std::vector<std::uint8_t> p3 = {},
              bool three = false) {
    Slot s;
    s.h.Phase1Len = int(p1.size());
    s.image = p1;
    if (three) {
        s.h.ThreePhases = s.h.Loop = 1;
        s.h.Phase2Len = int(p2.size());
        s.h.Phase3Len = int(p3.size());
        s.image.push_back(0xFF);
        s.image.insert(s.image.end(), p2.begin(), p2.end());
        s.image.push_back(0xFF);
        s.image.insert(s.image.end(), p3.begin(), p3.end());
    }
    s.image.push_back(0x00);
    s.h.TotalLen = int(s.image.size());
    return s;
}

WaveformScene SceneOf(const Slot& s) {
    WaveformScene sc;
    sc.Header = s.h;
    sc.Image = s.image;
    sc.Background = kBg;
    return sc;
}

TBitmap Draw(const WaveformScene& sc) {
    TBitmap b(kWaveWidth, kWaveHeight);
    DrawWaveform(b, sc);
    return b;
}

int CountColour(const TBitmap& b, TColor c) {
    int n = 0;
    for (TColor p : b.Pixels) n += p == c;
    return n;
}

TEST(WaveformRaster, EmptySlotIsBackgroundOnly) {
    Slot s = MakeSlot({});
    TBitmap b(kWaveWidth, kWaveHeight, 0x123456);
    DrawWaveform(b, SceneOf(s));
    EXPECT_EQ(CountColour(b, kBg), kWaveWidth * kWaveHeight);
}

TEST(WaveformRaster, ThreeBytesLandOnColumns64And128) {
    // N = 4, so positions 1 and 2 lie at x 64 and 128, both at y 31. The line
    // ends at (128, 31), which it leaves out, and position 0 is never drawn.
    TBitmap b = Draw(SceneOf(MakeSlot({0x80, 0x80, 0x80})));
    EXPECT_EQ(b.At(0, 32), kWavePhase1);
    for (int x = 64; x < 128; ++x) EXPECT_EQ(b.At(x, 31), kWavePhase1) << x;
    for (int x = 128; x < kWaveWidth; ++x)
        for (int y = 0; y < kWaveHeight; ++y) ASSERT_EQ(b.At(x, y), kBg) << x << "," << y;
    EXPECT_EQ(CountColour(b, kWavePhase1), 128);
}

TEST(WaveformRaster, PositionsAreTruncatedNotRounded) {
    // N = 5: position 3 lies at x 153.6, so the line ends at 153 (left out).
    TBitmap b = Draw(SceneOf(MakeSlot({0x80, 0x80, 0x80, 0x80})));
    EXPECT_EQ(b.At(152, 31), kWavePhase1);
    for (int y = 0; y < kWaveHeight; ++y) EXPECT_EQ(b.At(153, y), kBg) << y;
}

// The walk drawn by hand: one column per position (width N) and one row per
// byte value (height 256), so every byte 0x80 lands on row 127. Letters
// give row 127's colours: K black, N navy, G green, . background.
TEST(WaveformRaster, WalkDrawnByHand) {
    struct Case {
        const char* name;
        int p1, p2, p3;
        std::vector<std::uint8_t> image;
        const char* row127;
        TColor start;  // the first segment leaves (0, 128) in this colour
    } cases[] = {
        {"three phases", 3, 2, 3, {0x80, 0x80, 0x80, 0xFF, 0x80, 0x80, 0xFF, 0x80, 0x80, 0x80, 0x00},
         ".KNNNGGGG..", kWavePhase1},
        {"00 ends phase 1", 5, -1, 0, {0x80, 0x80, 0x80, 0x00, 0x80, 0x00}, ".K....", kWavePhase1},
        {"no phase 1", 0, 2, 2, {0xFF, 0x80, 0x80, 0xFF, 0x80, 0x80, 0x00}, ".NGGG..", kWavePhase2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaveformScene sc;
        sc.Header.Phase1Len = c.p1;
        sc.Header.ThreePhases = c.p2 >= 0;
        sc.Header.Phase2Len = std::max(c.p2, 0);
        sc.Header.Phase3Len = c.p3;
        sc.Header.TotalLen = int(c.image.size());
        sc.Image = c.image;
        sc.Background = kBg;
        const int width = int(c.image.size());
        TBitmap b(width, 256);
        DrawWaveform(b, sc);
        std::string row;
        for (int x = 0; x < width; ++x) {
            const TColor p = b.At(x, 127);
            row += p == kWavePhase1 ? 'K' : p == kWavePhase2 ? 'N' : p == kWavePhase3 ? 'G' : p == kBg ? '.' : '?';
        }
        EXPECT_EQ(row, c.row127);
        EXPECT_EQ(b.At(0, 128), c.start);
        int drawn = 0;
        for (int x = 0; x < width; ++x) drawn += row[std::size_t(x)] != '.';
        EXPECT_EQ(CountColour(b, kBg), width * 256 - drawn - 1);
    }
}

TEST(WaveformRaster, PhaseColoursAndTheLineThroughAMissingPhase) {
    // Phase 2 empty: phase 1 black, then the pen runs on to phase 3 in green.
    std::vector<std::uint8_t> p1(100, 0x40), p3(100, 0xC0);
    TBitmap b = Draw(SceneOf(MakeSlot(p1, {}, p3, true)));
    EXPECT_GT(CountColour(b, kWavePhase1), 0);
    EXPECT_EQ(CountColour(b, kWavePhase2), 0);
    EXPECT_GT(CountColour(b, kWavePhase3), 0);
    const int yLow = int((255 - 0x40) * 0.25), yHigh = int((255 - 0xC0) * 0.25);
    EXPECT_EQ(b.At(50, yLow), kWavePhase1);
    EXPECT_EQ(b.At(200, yHigh), kWavePhase3);
    // The step from phase 1's level to phase 3's is drawn green, without a gap.
    int x = int(101 * (256.0 / 204));
    for (int y = yHigh + 1; y < yLow; ++y) {
        bool found = false;
        for (int dx = -2; dx <= 2; ++dx) found |= b.At(x + dx, y) == kWavePhase3;
        EXPECT_TRUE(found) << y;
    }

    TBitmap all3 = Draw(SceneOf(MakeSlot(p1, std::vector<std::uint8_t>(50, 0x80), p3, true)));
    EXPECT_GT(CountColour(all3, kWavePhase2), 0);
}

TEST(WaveformRaster, OutOfUseIsAllSilver) {
    Slot s = MakeSlot(std::vector<std::uint8_t>(300, 0x30), std::vector<std::uint8_t>(300, 0x90),
                      std::vector<std::uint8_t>(300, 0xE0), true);
    WaveformScene sc = SceneOf(s);
    sc.OutOfUse = true;
    TBitmap b = Draw(sc);
    EXPECT_GT(CountColour(b, kWaveOutOfUse), 0);
    EXPECT_EQ(CountColour(b, kBg) + CountColour(b, kWaveOutOfUse), kWaveWidth * kWaveHeight);
}

TEST(WaveformRaster, BytesAtMultiplesOf256AndMarkersAreNotDrawn) {
    // Everything at 0x80 except a spike at 256 and 512, and FF bytes: the
    // spikes at multiples of 256 and the FF bytes leave the line flat.
    std::vector<std::uint8_t> p1(1000, 0x80);
    p1[256] = 0xFE;
    p1[512] = 0x01;
    p1[700] = 0xFF;
    TBitmap b = Draw(SceneOf(MakeSlot(p1)));
    for (int y = 0; y < kWaveHeight; ++y)
        for (int x = 1; x < kWaveWidth; ++x)
            if (y != 31) {
                ASSERT_EQ(b.At(x, y), kBg) << x << "," << y;
            }
}

TEST(WaveformRaster, ZeroByteEndsThePhase) {
    std::vector<std::uint8_t> p1(200, 0x80);
    p1[100] = 0x00;
    for (int i = 101; i < 200; ++i) p1[i] = 0x10;  // never reached
    TBitmap b = Draw(SceneOf(MakeSlot(p1)));
    EXPECT_EQ(CountColour(b, kBg) + CountColour(b, kWavePhase1), kWaveWidth * kWaveHeight);
    for (int x = 0; x < kWaveWidth; ++x) EXPECT_EQ(b.At(x, int((255 - 0x10) * 0.25)), kBg) << x;
}

Slot ServoSlot(int pages) {
    Slot s = MakeSlot(std::vector<std::uint8_t>(pages * 256 - 1, 0x80));
    return s;
}

TEST(WaveformRaster, ServoCurveAndTheSwitchFunction) {
    Slot s = ServoSlot(2);  // TotalLen 512: m = 3 pages
    std::vector<std::uint8_t> curve(4096, 127);
    curve[0] = 200, curve[1] = 100, curve[2] = 200;
    WaveformScene sc = SceneOf(s);
    sc.ServoCurve = curve;
    sc.ServoLines = true;

    // As a servo: 200 at y 13, 100 at y 38.
    TBitmap servo = Draw(sc);
    EXPECT_EQ(servo.At(0, 13), kWaveServo);
    EXPECT_EQ(servo.At(85, 38), kWaveServo);
    EXPECT_EQ(servo.At(170, 13), kWaveServo);
    EXPECT_EQ(servo.At(255, 13), kWaveServo);  // level to the right edge

    // As a switch: above 127 at the top (y 0), otherwise at the bottom (y 63).
    sc.SwitchFunction = true;
    TBitmap sw = Draw(sc);
    EXPECT_EQ(sw.At(0, 0), kWaveServo);
    EXPECT_EQ(sw.At(85, 63), kWaveServo);
    EXPECT_EQ(sw.At(170, 0), kWaveServo);
    EXPECT_EQ(sw.At(255, 0), kWaveServo);

    sc.ServoLines = false;
    EXPECT_EQ(CountColour(Draw(sc), kWaveServo), 0);
}

TEST(WaveformRaster, ServoEntriesWithoutValueAreSkipped) {
    Slot s = ServoSlot(3);  // m = 4
    std::vector<std::uint8_t> curve(16, 127);
    curve[0] = 200, curve[1] = 0, curve[2] = 255, curve[3] = 200;
    WaveformScene sc = SceneOf(s);
    sc.ServoCurve = curve;
    sc.ServoLines = true;
    TBitmap b = Draw(sc);
    // One level line at y 13 from the left edge to the right: no dips.
    for (int x = 0; x < kWaveWidth; ++x) EXPECT_EQ(b.At(x, 13), kWaveServo) << x;
    EXPECT_EQ(CountColour(b, kWaveServo), kWaveWidth);
}

TEST(WaveformRaster, NoPositionsNoServoCurve) {
    struct Case { int p1, p2, p3; bool three; };
    for (const auto& c : {Case{-1, 0, 0, false}, Case{-1, -1, -1, true}, Case{-5, 1, 1, true}}) {
        WaveformScene sc;
        sc.Header.Phase1Len = c.p1, sc.Header.Phase2Len = c.p2, sc.Header.Phase3Len = c.p3;
        sc.Header.ThreePhases = c.three;
        sc.Header.TotalLen = 4096;
        std::vector<std::uint8_t> image(4096, 0x70), curve(4096, 50);
        sc.Image = image;
        sc.Background = kBg;
        sc.ServoLines = true;
        sc.ServoCurve = curve;
        EXPECT_EQ(CountColour(Draw(sc), kBg), kWaveWidth * kWaveHeight) << c.p1;
    }
}

TEST(WaveformRaster, HostileHeadersStayInsideTheImage) {
    struct Case { int p1, p2, p3; bool three; std::size_t imageBytes; };
    const Case cases[] = {
        {1'000'000, 0, 0, false, 10},  // header claims more than the image holds
        {-5, 0, 0, false, 10},
        {10, -20, 20, true, 40},
        {10, 20, -25, true, 40},
        {2'147'483'000, 2'147'483'000, 2'147'483'000, true, 64},
    };
    for (const auto& c : cases) {
        WaveformScene sc;
        sc.Header.Phase1Len = c.p1, sc.Header.Phase2Len = c.p2, sc.Header.Phase3Len = c.p3;
        sc.Header.ThreePhases = c.three;
        sc.Header.TotalLen = 2'147'483'000;
        std::vector<std::uint8_t> image(c.imageBytes, 0x70), curve(4096, 50);
        sc.Image = image;
        sc.ServoLines = true;
        sc.ServoCurve = curve;
        TBitmap fast(kWaveWidth, kWaveHeight), plain(kWaveWidth, kWaveHeight);
        DrawWaveform(fast, sc);
        DrawWaveformBySegments(plain, sc);
        EXPECT_EQ(fast, plain) << c.p1 << " " << c.p2 << " " << c.p3;
    }
}

// The column-span drawing must set exactly the pixels, in exactly the
// colours, of the plain segment-by-segment drawing.
TEST(WaveformRaster, SameAsSegmentBySegmentOnRandomSlots) {
    std::mt19937 rng(12345);
    auto len = [&](int maxLen) { return std::uniform_int_distribution<int>(0, maxLen)(rng); };
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 1), shape(0, 3);
    const int maxLens[] = {3, 40, 300, 5000, 70000, 400000, 1200000};
    for (int round = 0; round < 70; ++round) {
        const int maxLen = maxLens[round % 7];
        // Smooth waves, noise and plateaus, with some 00 and FF bytes mixed in.
        auto phase = [&](int n) {
            std::vector<std::uint8_t> p(n);
            int kind = shape(rng), level = byte(rng);
            for (int i = 0; i < n; ++i) {
                int v = kind == 0 ? byte(rng) : kind == 1 ? 128 + int(100 * std::sin(i / 37.0)) : level;
                if (kind == 3 && i % 500 == 0) level = byte(rng);
                p[i] = std::uint8_t(v);
            }
            return p;
        };
        const bool three = coin(rng);
        Slot s = MakeSlot(phase(len(maxLen)), phase(three ? len(maxLen) : 0), phase(three ? len(maxLen) : 0), three);
        WaveformScene sc = SceneOf(s);
        sc.OutOfUse = round % 7 == 3;
        sc.ServoLines = coin(rng);
        sc.SwitchFunction = coin(rng);
        std::vector<std::uint8_t> curve(4096);
        for (auto& v : curve) v = std::uint8_t(byte(rng) % 7 == 0 ? (coin(rng) ? 0 : 255) : byte(rng));
        sc.ServoCurve = curve;

        TBitmap fast(kWaveWidth, kWaveHeight), plain(kWaveWidth, kWaveHeight), summarised(kWaveWidth, kWaveHeight);
        DrawWaveform(fast, sc);
        DrawWaveformBySegments(plain, sc);
        const WaveformSummary summary = SummariseWaveform(s.image, kWaveHeight);
        sc.Summary = &summary;
        DrawWaveform(summarised, sc);
        ASSERT_EQ(fast, plain) << "round " << round << " lengths " << s.h.Phase1Len << "/" << s.h.Phase2Len
                               << "/" << s.h.Phase3Len;
        ASSERT_EQ(summarised, plain) << "round " << round << " lengths " << s.h.Phase1Len << "/" << s.h.Phase2Len
                                     << "/" << s.h.Phase3Len;
    }
}

TEST(WaveformRaster, SameAsSegmentBySegmentOnOtherBitmapSizes) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> p1(20000);
    for (auto& v : p1) v = std::uint8_t(byte(rng));
    Slot s = MakeSlot(p1);
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 300}, std::pair{1000, 17}, std::pair{30000, 64}}) {
        TBitmap fast(w, h), plain(w, h);
        DrawWaveform(fast, SceneOf(s));
        DrawWaveformBySegments(plain, SceneOf(s));
        EXPECT_EQ(fast, plain) << w << "x" << h;
    }
}

// A page's 00 is noted wherever it stands, its very first byte included
// (that byte is never drawn, but it still ends a phase).
// The servo line drawn from its column summary, brought up to date edit by
// edit (a run of one byte, a stretch of entries, the first, the last, one entry, the switch
// function, another width), is the line drawn entry by entry; and drawn
// alone over the picture without it, it gives the whole picture.
TEST(WaveformRaster, ServoLineFromItsSummaryAsEntryByEntry) {
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 6);
    std::vector<std::uint8_t> p1(300000);
    for (std::size_t i = 0; i < p1.size(); ++i) p1[i] = std::uint8_t(128 + int(90 * std::sin(double(i) / 5000.0)));
    // Entries past A1's pages are not drawn: the curve is longer than m. The
    // last A1 is longer than the bytes held (only the line is drawn past
    // them): 64 entries a column, as at 4 MiB.
    for (const std::size_t total : {std::size_t(300), std::size_t(40 * 256), std::size_t(16384 * 256)}) {
        Slot s = MakeSlot(std::vector<std::uint8_t>(p1.begin(), p1.begin() + std::ptrdiff_t(std::min(total, p1.size()) - 1)));
        s.h.TotalLen = std::int32_t(total);
        WaveformScene sc = SceneOf(s);
        sc.ServoLines = true;
        std::vector<std::uint8_t> curve(std::max<std::size_t>(4096, total / 256 + 9));
        for (auto& v : curve) v = std::uint8_t(byte(rng));
        const std::int64_t m = std::int64_t(s.h.TotalLen) / 256 + 1;
        ServoLineSummary summary;
        int width = kWaveWidth;
        for (int round = 0; round < 40; ++round) {
            const int k = kind(rng);
            const std::size_t at = std::size_t(byte(rng)) * std::size_t(m) / 256;
            if (k == 0) {
                // A run of one byte over many columns, as a slider makes.
                const auto v = std::uint8_t(byte(rng));
                std::size_t end = std::min(curve.size(), at + 700);
                // Ending where a column starts, with a jump.
                while (end + 1 < std::size_t(m) && ServoColumn(std::int64_t(end), width, m) ==
                                                       ServoColumn(std::int64_t(end) - 1, width, m))
                    ++end;
                std::fill(curve.begin() + std::ptrdiff_t(at), curve.begin() + std::ptrdiff_t(end), v);
                if (end < curve.size()) curve[end] = std::uint8_t(v ^ 0x80);
            } else if (k == 6) {
                for (std::size_t i = at; i < std::min(curve.size(), at + 50); ++i) curve[i] = std::uint8_t(byte(rng));
            } else if (k == 1) {
                curve[0] = std::uint8_t(byte(rng));
            } else if (k == 2) {
                curve[std::size_t(m - 1)] = round % 2 ? 0 : 255;  // the last entry drawn, as no value
            } else if (k == 3) {
                sc.SwitchFunction = !sc.SwitchFunction;
            } else if (k == 4) {
                width = width == kWaveWidth ? 37 : kWaveWidth;
            } else {
                curve[at] = std::uint8_t(byte(rng));
            }
            sc.ServoCurve = curve;
            const bool changed = RefreshServoLine(summary, curve, m, width, kWaveHeight, sc.SwitchFunction);
            if (k == 3 || k == 4) {
                EXPECT_TRUE(changed);
            }
            ASSERT_TRUE(summary.Describes(curve, m, width, kWaveHeight, sc.SwitchFunction));
            EXPECT_FALSE(RefreshServoLine(summary, curve, m, width, kWaveHeight, sc.SwitchFunction)) << "unchanged";

            TBitmap plain(width, kWaveHeight), fromSummary(width, kWaveHeight);
            DrawWaveformBySegments(plain, sc);
            sc.ServoSummary = &summary;
            DrawWaveform(fromSummary, sc);
            ASSERT_EQ(fromSummary, plain) << "A1 " << total << " round " << round << " kind " << k;
            WaveformScene sound = sc;
            sound.ServoLines = false;
            TBitmap over(width, kWaveHeight);
            DrawWaveform(over, sound);
            DrawServoLine(over, sc);
            ASSERT_EQ(over, plain) << "A1 " << total << " round " << round;
            sc.ServoSummary = nullptr;
        }
    }
}

// A summary made for another picture or another A1 is not used.
TEST(WaveformRaster, AServoSummaryForAnotherPictureIsNotUsed) {
    std::vector<std::uint8_t> p1(40 * 256, 0x90);
    std::vector<std::uint8_t> curve(4096, 40);
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = std::uint8_t(20 + i % 200);
    struct Case { const char* name; int width, height; std::int64_t pages; bool switched; } cases[] = {
        {"narrower", kWaveWidth - 1, kWaveHeight, 41, false}, {"lower", kWaveWidth, kWaveHeight - 1, 41, false},
        {"shorter A1", kWaveWidth, kWaveHeight, 30, false},   {"switch", kWaveWidth, kWaveHeight, 41, true}};
    for (const auto& c : cases) {
        Slot s = MakeSlot(p1);
        WaveformScene sc = SceneOf(s);
        sc.ServoLines = true;
        sc.ServoCurve = curve;
        ServoLineSummary summary;
        RefreshServoLine(summary, curve, c.pages, c.width, c.height, c.switched);
        sc.ServoSummary = &summary;
        TBitmap plain(kWaveWidth, kWaveHeight);
        DrawWaveformBySegments(plain, sc);
        EXPECT_EQ(Draw(sc), plain) << c.name;
    }
}

TEST(WaveformRaster, SummaryNotesAZeroAnywhereInAPage) {
    struct Case {
        const char* name;
        std::size_t zeroAt;  // in page 1; 0: none
        bool hasZero;
    };
    const Case cases[] = {
        {"at the page start", 256, true}, {"second byte", 257, true}, {"last byte", 511, true}, {"none", 0, false}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image(768, 0x40);
        image[256] = 0xFF;  // a page start that is no 00
        if (c.zeroAt) image[c.zeroAt] = 0x00;
        const WaveformSummary summary = SummariseWaveform(image, kWaveHeight);
        ASSERT_EQ(summary.Pages.size(), 3u);
        EXPECT_EQ((summary.Pages[1].Flags & kPageHasZero) != 0, c.hasZero) << c.name;
        EXPECT_EQ(summary.Pages[0].Flags & kPageHasZero, 0) << c.name;
    }

    // Drawn: a phase whose 00 falls on a page start, pages before the end of
    // the image, ends there with or without the summary.
    std::vector<std::uint8_t> p1(400 * 256);
    for (std::size_t i = 0; i < p1.size(); ++i) p1[i] = std::uint8_t(1 + (i * 7) % 250);
    p1[300 * 256] = 0x00;
    Slot s = MakeSlot(p1);
    TBitmap plain(kWaveWidth, kWaveHeight);
    DrawWaveformBySegments(plain, SceneOf(s));
    const WaveformSummary summary = SummariseWaveform(s.image, kWaveHeight);
    WaveformScene sc = SceneOf(s);
    sc.Summary = &summary;
    EXPECT_EQ(Draw(sc), plain);
}

// The summary is used only for the very image and height it was made from;
// pages that straddle a column, and the image's ends, are drawn byte by byte.
TEST(WaveformRaster, SummaryOnlyForItsOwnImage) {
    std::vector<std::uint8_t> p1(3 << 20);
    for (std::size_t i = 0; i < p1.size(); ++i) p1[i] = std::uint8_t(1 + (i * 2654435761u >> 7) % 254);
    Slot s = MakeSlot(p1);
    TBitmap plain(kWaveWidth, kWaveHeight);
    DrawWaveformBySegments(plain, SceneOf(s));

    const WaveformSummary own = SummariseWaveform(s.image, kWaveHeight);
    Slot other = s;
    for (std::size_t i = 0; i < other.image.size() - 1; ++i) other.image[i] = std::uint8_t(255 - other.image[i]);
    const WaveformSummary foreign = SummariseWaveform(other.image, kWaveHeight);
    const WaveformSummary otherHeight = SummariseWaveform(s.image, 32);
    for (const WaveformSummary* summary : {&own, &foreign, &otherHeight}) {
        WaveformScene sc = SceneOf(s);
        sc.Summary = summary;
        EXPECT_EQ(Draw(sc), plain);
    }
    EXPECT_TRUE(own.Describes(s.image, kWaveHeight));
    EXPECT_FALSE(foreign.Describes(s.image, kWaveHeight));
    EXPECT_FALSE(otherHeight.Describes(s.image, kWaveHeight));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(WavePaletteTest, LightWindowsKeepTheFixedColoursDarkOnesGetTheirOwn) {
    const WavePalette fixed;
    EXPECT_EQ(fixed.Background, 0xF0F0F0u);
    EXPECT_EQ(fixed.Phase1, kWavePhase1);
    EXPECT_EQ(fixed.Servo, kWaveServo);
    // Light: whatever grey the desktop gives, the fixed look.
    for (TColor window : {0xFFFFFFu, 0xEFEFEFu, 0x808080u, 0xD4D0C8u}) EXPECT_EQ(WavePaletteFor(window, 0), fixed);

    const WavePalette dark = WavePaletteFor(0x2B2B2B, 0xE6E6E6);
    EXPECT_EQ(dark.Background, 0x2B2B2Bu);
    EXPECT_EQ(dark.Phase1, 0xE6E6E6u);
    // Every line stands out from the ground.
    for (TColor c : {dark.Phase1, dark.Phase2, dark.Phase3, dark.Servo, dark.Cursor, dark.Arm})
        EXPECT_GE(Lightness(c) - Lightness(dark.Background), 80) << std::hex << c;
    // Out of use: visible, but dimmer than the trace.
    EXPECT_GT(Lightness(dark.OutOfUse), Lightness(dark.Background) + 40);
    EXPECT_LT(Lightness(dark.OutOfUse), Lightness(dark.Phase1) - 40);
    // A text colour that would not show is not taken.
    EXPECT_EQ(WavePaletteFor(0x303030, 0x404040).Phase1, 0xFFFFFFu);
    EXPECT_EQ(Lightness(0x7F7F7F), 127);
    EXPECT_EQ(WavePaletteFor(0x7F7F7F, 0xFFFFFF).Background, 0x7F7F7Fu);
    EXPECT_EQ(WavePaletteFor(0x808080, 0xFFFFFF).Background, 0xF0F0F0u);
}

}  // namespace
}  // namespace kx
