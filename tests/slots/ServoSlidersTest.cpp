#include "FormFixture.h"
#include "model/WaveformRaster.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kx::test {
namespace {

class SlotsServo : public FormTest {
protected:
    // Slot A1 with totalLen image bytes, shown and applied.
    void A1Of(int totalLen) {
        // Fill takes one less than the wanted byte count: A1Of(4864) passes 4863.
        Fill(1, totalLen - 1);
        form->ShowSlotOptions(1);
        form->ApplySlotOptions(1);
    }
};

TEST_F(SlotsServo, ShortSlotDisablesAndZeroesTheSliders) {
    auto redPixels = [&] {
        const auto& px = form->Slots[1].WaveBitmap.Pixels;
        return std::count(px.begin(), px.end(), kWaveServo);
    };
    A1Of(19 * 256);
    form->A1Hilf.SetChecked(true);
    form->A1SrvTrkBr3.SetPosition(40);
    ASSERT_TRUE(form->A1SrvTrkBr3.Enabled());
    // Set by hand so that the zero expected below must come from the sliders being moved.
    form->Slots[1].ServoLoaded = 1;
    form->DrawWaveform(1);  // stops Timer2
    ASSERT_GT(redPixels(), 0);

    // One byte short of 19 * 256 = 4864, the least length that gives each of the 19 sliders a
    // block of 256 bytes.
    A1Of(4863);
    // Zeroing the sliders counts as a move: the curve is rebuilt later, and
    // "Lines" was unchecked through its handler, so the picture lost the line.
    EXPECT_TRUE(form->Timer2.Enabled());
    EXPECT_EQ(form->Slots[1].ServoLoaded, 0);
    EXPECT_EQ(redPixels(), 0);
    for (int n = 1; n <= 19; ++n) {
        EXPECT_FALSE(form->ServoSlider(n)->Enabled()) << n;
        EXPECT_EQ(form->ServoSlider(n)->Position(), 0) << n;
    }
    EXPECT_EQ(form->A1SrvPrm3.Caption(), "0%");
    EXPECT_FALSE(form->A1SetToZero.Enabled());
    EXPECT_FALSE(form->A1Hilf.Checked());
    EXPECT_FALSE(form->A1Hilf.Enabled());

    A1Of(4864);
    for (int n = 1; n <= 19; ++n) EXPECT_TRUE(form->ServoSlider(n)->Enabled()) << n;
    EXPECT_TRUE(form->A1SetToZero.Enabled());
    EXPECT_TRUE(form->A1Hilf.Enabled());
}

TEST_F(SlotsServo, SliderLabelsShowTheNegatedPosition) {
    A1Of(40 * 256);
    form->A1SrvTrkBr1.SetPosition(-125);
    form->A1SrvTrkBr19.SetPosition(60);
    // The label turns the sign: -125 reads 125% and 60 reads -60%.
    EXPECT_EQ(form->A1SrvPrm1.Caption(), "125%");
    EXPECT_EQ(form->A1SrvPrm19.Caption(), "-60%");
}

TEST_F(SlotsServo, ZeroKeyCentresTheSlider) {
    A1Of(40 * 256);
    form->A1SrvTrkBr7.SetPosition(-40);
    form->Slots[1].ServoLoaded = 1;
    // 0x30 is the virtual key code of 0 on the main row; 0x60 below is the one on the number pad.
    form->A1SrvTrkBr7.KeyDown(0x30, {});
    EXPECT_EQ(form->A1SrvTrkBr7.Position(), 0);
    EXPECT_EQ(form->A1SrvPrm7.Caption(), "0%");
    EXPECT_EQ(form->Slots[1].ServoLoaded, 0);
    form->A1SrvTrkBr7.SetPosition(30);
    form->A1SrvTrkBr7.KeyDown(0x60, {});
    EXPECT_EQ(form->A1SrvTrkBr7.Position(), 0);
    // Any other key stops a pending rebuild so that its own move starts it afresh.
    ASSERT_TRUE(form->Timer2.Enabled());
    form->A1SrvTrkBr7.KeyDown(0x26, {});
    EXPECT_FALSE(form->Timer2.Enabled());
}

TEST_F(SlotsServo, MovingASliderRebuildsTheCurveAfterTheDelay) {
    A1Of(36 * 256);  // step 2
    // With the lines on, the rebuild also redraws A1, and that stops the timer the test waits for.
    form->A1Hilf.SetChecked(true);
    form->Slots[1].Changed = 0;
    form->Slots[1].ServoLoaded = 1;
    form->A1SrvTrkBr2.SetPosition(-10);
    EXPECT_EQ(form->Slots[1].ServoLoaded, 0);
    EXPECT_TRUE(form->Timer2.Enabled());
    EXPECT_EQ(form->ServoCurve[2], 127);  // not yet
    ASSERT_TRUE(app.RunUntil([&] { return !form->Timer2.Enabled(); }, 5000));
    // A curve point is 127 minus the slider position, so -10 gives 137 at index 2 (slider 2, step
    // 2). Index 1 lies halfway between 127 and 137 and gets 132.
    EXPECT_EQ(form->ServoCurve[2], 137);
    EXPECT_EQ(form->ServoCurve[1], 132);
    EXPECT_EQ(form->Slots[1].Changed, 1);
}

TEST_F(SlotsServo, WithoutLinesTheTimerKeepsRebuildingUntilSomethingIsDrawn) {
    A1Of(36 * 256);
    form->A1Hilf.SetChecked(false);
    form->A1SrvTrkBr2.SetPosition(-10);
    // Waits on the curve, because Timer2 keeps running while nothing is drawn.
    ASSERT_TRUE(app.RunUntil([&] { return form->ServoCurve[2] == 137; }, 5000));
    EXPECT_TRUE(form->Timer2.Enabled());
    form->A1SrvTrkBr2.SetPosition(-20);
    ASSERT_TRUE(app.RunUntil([&] { return form->ServoCurve[2] == 147; }, 5000));
    form->DrawWaveform(3);
    EXPECT_FALSE(form->Timer2.Enabled());
}

TEST_F(SlotsServo, ResetSetsEverythingToTheCentreAtOnce) {
    A1Of(36 * 256);
    form->A1SrvTrkBr4.SetPosition(80);
    form->A1SrvTrkBr1.SetPosition(-80);
    form->Slots[1].ServoLoaded = 1;
    form->A1SetToZero.Click();
    for (int n = 1; n <= 19; ++n) EXPECT_EQ(form->ServoSlider(n)->Position(), 0) << n;
    // 36 blocks give the points 0 to 36, and they are 127 without waiting for the timer.
    for (int i = 0; i <= 36; ++i) EXPECT_EQ(form->ServoCurve[i], 127) << i;
    EXPECT_EQ(form->Slots[1].ServoLoaded, 0);
}

TEST_F(SlotsServo, ALoadedCurveIsNotRebuiltFromTheSliders) {
    A1Of(36 * 256);
    // Sliders at zero would give 127, so a surviving 200 proves that ServoLoaded held the rebuild
    // back.
    form->ServoCurve[5] = 200;
    form->Slots[1].ServoLoaded = 1;
    form->BuildServoCurve(form->ServoCurve, int(form->ServoCurve.size()) - 1, 1);
    EXPECT_EQ(form->ServoCurve[5], 200);
}

TEST_F(SlotsServo, SlidersFollowACurveFromOutside) {
    A1Of(54 * 256);  // step 3
    std::fill(form->ServoCurve.begin(), form->ServoCurve.end(), 127);
    form->ServoCurve[3] = 150;
    form->ServoCurve[6] = 255;  // no value: slider 3 as slider 2
    form->ServoCurve[54] = 2;
    form->Slots[1].Changed = 0;
    form->ShowServoCurve(1);
    // With step 3, slider n reads index 3 * (n - 1): slider 2 gets 127 - 150 = -23, and slider 19
    // gets 127 - 2 = 125 from index 54.
    EXPECT_EQ(form->A1SrvTrkBr2.Position(), -23);
    EXPECT_EQ(form->A1SrvTrkBr3.Position(), -23);
    EXPECT_EQ(form->A1SrvTrkBr19.Position(), 125);
    EXPECT_EQ(form->A1SrvPrm19.Caption(), "-125%");
    // Setting the sliders from the curve starts no rebuild.
    EXPECT_FALSE(form->Timer2.Enabled());
    EXPECT_EQ(form->SlidersLive, 1);
    // Other slots do nothing.
    form->ServoCurve[3] = 100;
    // Had the new value been read, 100 would put slider 2 at 27.
    form->ShowServoCurve(2);
    EXPECT_EQ(form->A1SrvTrkBr2.Position(), -23);
}

// At 16 MiB a slider step rewrites only what the moved point shapes: the
// curve is still the one the sliders make from scratch, after steps of the
// first, the last and any slider, after a curve from outside, and each undo
// and redo gives back the curve of its step.
TEST_F(SlotsServo, SliderStepsAtSixteenMiBKeepTheWholeCurveAndUndoGivesEachBack) {
    form->ModuleMemorySize = 16 << 20;
    form->ModuleMemoryKnown = true;
    A1Of(16 << 20);
    ASSERT_TRUE(form->A1SrvTrkBr1.Enabled());
    auto fromScratch = [&] {
        std::vector<std::uint8_t> c = form->ServoCurve;
        SliderPositions pos{};
        for (int i = 0; i < ServoPointCount; ++i) pos[std::size_t(i)] = form->ServoSlider(i + 1)->Position();
        kx::BuildServoCurve(c, form->Slots[1].Header.TotalLen, ServoPointsFromSliders(pos));
        return c;
    };
    auto step = [&](int n, int position) {
        TTrackBar& s = *form->ServoSlider(n);
        form->ServoSliderPressed(s);
        s.SetPosition(position);
        form->ServoSliderReleased(s);
    };
    std::vector<std::vector<std::uint8_t>> curves{form->ServoCurve};
    const int moves[][2] = {{1, 40}, {19, -90}, {10, 125}, {11, -125}, {1, 39}, {19, 0}, {2, 7}, {18, -3}, {10, 0}};
    for (const auto& m : moves) {
        step(m[0], m[1]);
        ASSERT_EQ(form->ServoCurve, fromScratch()) << "slider " << m[0];
        curves.push_back(form->ServoCurve);
    }
    ASSERT_EQ(form->History.Count(), std::size(moves));
    for (std::size_t i = curves.size() - 1; i-- > 0;) {
        form->MIUndo.Click();
        ASSERT_EQ(form->ServoCurve, curves[i]) << "undo to " << i;
    }
    for (std::size_t i = 1; i < curves.size(); ++i) {
        form->MIRedo.Click();
        ASSERT_EQ(form->ServoCurve, curves[i]) << "redo to " << i;
    }
    form->MIUndo.Click();
    step(5, -60);
    EXPECT_EQ(form->ServoCurve, fromScratch()) << "after an undo";

    // A curve from outside that keeps the bytes at the points: shown, then
    // a slider moved, it gives way to the sliders' curve everywhere.
    const std::int64_t pointStep = (form->Slots[1].Header.TotalLen / 256) / 18;
    for (std::size_t i = 0; i < form->ServoCurve.size(); ++i)
        if (std::int64_t(i) % pointStep != 0) form->ServoCurve[i] = 99;
    form->ShowServoCurve(1);
    step(12, 33);
    EXPECT_EQ(form->ServoCurve, fromScratch()) << "after a curve from outside";
}

// With "Lines" the picture after each step is the one drawn from scratch:
// slider steps of the first, the last and a middle point, an undo, the
// switch function, a curve from outside, Lines off and on, a scale change.
TEST_F(SlotsServo, WithLinesEachStepShowsTheCurveAsDrawnFromScratch) {
    form->ModuleMemorySize = 16 << 20;
    form->ModuleMemoryKnown = true;
    A1Of(4 << 20);
    for (int i = 0; i < (4 << 20) - 1; i += 3) form->SlotData[1].Edit()[std::size_t(i)] = std::uint8_t(0x20 + i % 190);
    form->ApplySlotOptions(1);
    form->A1Hilf.SetChecked(true);
    auto expectFromScratch = [&](const std::string& what) {
        const TBitmap& canvas = form->A1Paint.Canvas();
        WaveformScene scene;
        scene.Header = form->Slots[1].Header;
        scene.Image = form->SlotData[1];
        scene.ServoLines = form->A1Hilf.Checked();
        scene.SwitchFunction = form->A1Schalt.Checked();
        scene.ServoCurve = form->ServoCurve;
        TBitmap reference(canvas.Width, canvas.Height);
        DrawWaveformBySegments(reference, scene);
        EXPECT_EQ(canvas, reference) << what;
        EXPECT_EQ(form->Slots[1].WaveBitmap, canvas) << what;
    };
    auto step = [&](int n, int position) {
        TTrackBar& s = *form->ServoSlider(n);
        form->ServoSliderPressed(s);
        s.SetPosition(position);
        form->ServoSliderReleased(s);
        expectFromScratch("slider " + std::to_string(n) + " at " + std::to_string(position));
    };
    expectFromScratch("Lines on");
    step(1, 100);
    step(19, -100);
    step(10, 60);
    step(10, 61);
    form->MIUndo.Click();
    expectFromScratch("undo");
    form->A1Schalt.Click();
    expectFromScratch("switch function");
    step(11, -20);
    form->A1Servo.Click();
    expectFromScratch("servo function");
    form->ServoCurve[100] = 250;  // from outside, shown by the next drawing
    form->DrawWaveform(1);
    expectFromScratch("curve from outside");
    form->A1Hilf.Click();
    ASSERT_FALSE(form->A1Hilf.Checked());
    expectFromScratch("Lines off");
    form->A1Hilf.Click();
    expectFromScratch("Lines on again");
    form->A1Paint.SetScale(1.5);
    form->A1Paint.Paint();
    expectFromScratch("scale 1.5");
    step(2, -125);
}

TEST_F(SlotsServo, ServoAndSwitchFunctionButtons) {
    form->Slots[1].Changed = 0;
    form->A1Schalt.Click();
    EXPECT_TRUE(form->A1Schalt.Checked());
    EXPECT_FALSE(form->A1Servo.Checked());
    EXPECT_EQ(form->Slots[1].Header.SwitchFunction, 1);
    EXPECT_EQ(form->Slots[1].Changed, 1);
    // A change of A1's mode keeps it.
    form->RdGrpA1.ClickItem(1);
    EXPECT_TRUE(form->A1Schalt.Checked());
    EXPECT_EQ(form->Slots[1].Header.SwitchFunction, 1);

    form->A1Servo.Click();
    EXPECT_FALSE(form->A1Schalt.Checked());
    EXPECT_EQ(form->Slots[1].Header.SwitchFunction, 0);
}

}  // namespace
}  // namespace kx::test
