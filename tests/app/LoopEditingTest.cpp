// The loop editor's arithmetic: units, the picture's stretch of the sound,
// and where a preview is heard.
#include "app/LoopEditing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

TEST(BorderUnits, MsAndSamplesAtEitherRate) {
    struct Case {
        TBorderUnit unit;
        int rate;
        std::size_t samples;
        double shown;
    };
    for (const Case& c : {Case{TBorderUnit::Ms, 15625, 15625, 1000.0}, Case{TBorderUnit::Ms, 15625, 1, 0.064},
                          Case{TBorderUnit::Ms, 7812, 7812, 1000.0}, Case{TBorderUnit::Ms, 7812, 3906, 500.0},
                          Case{TBorderUnit::Samples, 15625, 3125, 3125.0}}) {
        EXPECT_DOUBLE_EQ(SamplesInUnit(c.samples, c.unit, c.rate), c.shown) << c.samples;
        EXPECT_EQ(SamplesFromUnit(c.shown, c.unit, c.rate), c.samples) << c.shown;
    }
    // A typed value goes to the nearest sample; nothing lies before 0.
    EXPECT_EQ(SamplesFromUnit(0.04, TBorderUnit::Ms, 15625), 1u);
    EXPECT_EQ(SamplesFromUnit(0.03, TBorderUnit::Ms, 15625), 0u);
    EXPECT_EQ(SamplesFromUnit(-5.0, TBorderUnit::Ms, 15625), 0u);
    EXPECT_EQ(SamplesFromUnit(12.6, TBorderUnit::Samples, 15625), 13u);
    // Two decimals of a ms tell every sample apart at 15625 Hz.
    for (std::size_t n = 1000; n < 1100; ++n) {
        const double shown = std::round(SamplesInUnit(n, TBorderUnit::Ms, 15625) * 100) / 100;
        EXPECT_EQ(SamplesFromUnit(shown, TBorderUnit::Ms, 15625), n);
    }
    EXPECT_EQ(UnitDecimals(TBorderUnit::Ms), 2);
    EXPECT_EQ(UnitDecimals(TBorderUnit::Samples), 0);
}

TEST(LoopView, ZoomKeepsTheAnchorInPlaceAndStaysInsideTheSound) {
    constexpr std::size_t n = 10000;
    struct Case {
        TViewSpan view;
        double anchor, factor;
        TViewSpan want;
    };
    for (const Case& c : {
             Case{{0, n}, 5000, 0.5, {2500, 7500}},   // in around the middle
             Case{{0, n}, 1000, 0.5, {500, 5500}},    // the anchor keeps its tenth of the picture
             Case{{2500, 7500}, 5000, 2.0, {0, n}},   // and back out
             Case{{0, 4000}, 0, 4.0, {0, n}},         // never wider than the sound
             Case{{8000, n}, 9000, 4.0, {2000, n}},   // pushed back inside at the end
             Case{{100, 200}, 150, 0.01, {142, 158}}, // no narrower than a few samples
             Case{{0, n}, 20000, 0.5, {5000, n}},     // an anchor off the picture is at its edge
         }) {
        EXPECT_EQ(ZoomView(c.view, c.anchor, c.factor, n), c.want) << c.view.From << ".." << c.view.To;
    }
    EXPECT_EQ(ZoomView({0, 10}, 5, 0.1, 10), (TViewSpan{0, 10})) << "a sound shorter than the narrowest";
    EXPECT_EQ(ZoomView({}, 0, 0.5, 0), (TViewSpan{})) << "no sound";
}

TEST(LoopView, ScrollKeepsTheWidthAndAStaleViewBecomesTheWholeSound) {
    constexpr std::size_t n = 10000;
    EXPECT_EQ(ScrollView({0, 1000}, 4000, n), (TViewSpan{4000, 5000}));
    EXPECT_EQ(ScrollView({0, 1000}, 9500, n), (TViewSpan{9000, n}));
    EXPECT_EQ(LastViewStart({0, 1000}, n), 9000u);
    EXPECT_EQ(LastViewStart(WholeView(n), n), 0u);
    // A view of a longer sound (before an undo, a new sound) shows all.
    EXPECT_EQ(ClipView({5000, 20000}, n), WholeView(n));
    EXPECT_EQ(ClipView({}, n), WholeView(n));
    EXPECT_EQ(ScrollView({5000, 20000}, 100, n), WholeView(n));
    EXPECT_EQ(ViewAround(100, 300, n), (TViewSpan{0, 400}));
    EXPECT_EQ(ViewAround(9900, 300, n), (TViewSpan{9600, n}));
    EXPECT_EQ(ViewAround(5000, 300, n), (TViewSpan{4700, 5300}));
}

TEST(PreviewCursor, MapsWhatPlaysBackToTheSound) {
    // Start 0..100, loop 100..150 twice, end 150..200.
    const LoopBorders loop{100, 150};
    struct Case {
        TPreviewLayout layout;
        std::int64_t offset;
        std::size_t want;
    };
    for (const Case& c : {
             Case{{0, loop, 2}, 0, 0}, Case{{0, loop, 2}, 99, 99}, Case{{0, loop, 2}, 100, 100},
             Case{{0, loop, 2}, 149, 149}, Case{{0, loop, 2}, 150, 100},  // the second pass
             Case{{0, loop, 2}, 199, 149}, Case{{0, loop, 2}, 200, 150},  // into the end
             Case{{0, loop, 2}, 249, 199},
             Case{{40, loop, 2}, 0, 40}, Case{{40, loop, 2}, 60, 100},     // from the play position
             Case{{120, loop, 1}, 0, 100},                                 // a position in the loop starts it
             Case{{0, loop, 0}, 100, 150},                                 // no pass: straight to the end
             Case{{100, loop, -1}, 0, 100}, Case{{100, loop, -1}, 49, 149},
             Case{{100, loop, -1}, 50, 100}, Case{{100, loop, -1}, 1234, 134},  // the loop alone
         }) {
        EXPECT_EQ(PreviewSampleAt(c.layout, c.offset), c.want)
            << "from " << c.layout.From << " loops " << c.layout.Loops << " offset " << c.offset;
    }
}

}  // namespace
}  // namespace kx
