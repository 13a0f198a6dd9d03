/*
 * Checks slot pictures and captions by driving the form and then reading pixels, texts and stored
 * bitmaps back. A case gives slots data through the fixture or file names directly, triggers an
 * update by a direct call, a click, a paint or a colour change, and compares what the boxes then
 * show. Slots 1 to 5 belong to A1, A2, B1, B2 and A3 in that order, so slot 3 is read from
 * B1Paint. Several cases make no draw call of their own, because the handler under test has to do
 * the redraw.
 */
#include "FormFixture.h"
#include "model/WaveformRaster.h"

namespace kx::test {
namespace {

using SlotsWaveform = FormTest;

int Count(const TBitmap& b, TColor c) {
    int n = 0;
    for (TColor p : b.Pixels) n += p == c;
    return n;
}

TEST_F(SlotsWaveform, DrawingStoresThePicture) {
    Fill(3, 3);
    form->DrawWaveform(3);
    const TBitmap& canvas = form->B1Paint.Canvas();
    // The trace must end exactly between columns 127 and 128, so both sides of the edge are
    // checked and a shift of one column fails.
    EXPECT_EQ(canvas.At(64, 31), kWavePhase1);
    EXPECT_EQ(canvas.At(127, 31), kWavePhase1);
    EXPECT_EQ(canvas.At(128, 31), clBtnFace);
    EXPECT_EQ(form->Slots[3].WaveBitmap, canvas);
}

TEST_F(SlotsWaveform, AnEmptySlotLeavesItsItemsAlone) {
    // The two items start in opposite states, so a draw that enabled or disabled both would change
    // one of them.
    form->Speichern2.SetEnabled(true);
    form->Clear2.SetEnabled(false);
    form->DrawWaveform(3);
    EXPECT_TRUE(form->Speichern2.Enabled());
    EXPECT_FALSE(form->Clear2.Enabled());
    // All 16384 pixels are background: no trace and no centre line may appear.
    EXPECT_EQ(Count(form->B1Paint.Canvas(), clBtnFace), 256 * 64);
}

TEST_F(SlotsWaveform, A2OutOfUseIsSilverA1NeverIs) {
    Fill(1, 2000);
    Fill(2, 2000);
    form->AMomentary.Click();  // A2 out of use; repaints A2 and A1
    EXPECT_GT(Count(form->A2Paint.Canvas(), kWaveOutOfUse), 0);
    EXPECT_EQ(Count(form->A2Paint.Canvas(), kWavePhase1), 0);
    EXPECT_GT(Count(form->A1Paint.Canvas(), kWavePhase1), 0);
    EXPECT_EQ(Count(form->A1Paint.Canvas(), kWaveOutOfUse), 0);
}

TEST_F(SlotsWaveform, ServoLinesOnlyUnderMemoryControl) {
    Fill(1, 40 * 256);
    form->ShowSlotOptions(1);
    form->ApplySlotOptions(1);
    form->A1Hilf.SetChecked(true);  // its handler redraws A1
    EXPECT_GT(Count(form->A1Paint.Canvas(), kWaveServo), 0);
    form->SteuerSchalt.SetEnabled(true);
    form->SteuerSchalt.Click();
    // Nothing here unchecks A1Hilf or asks for a draw: the click alone must redraw A1 without the
    // lines.
    EXPECT_EQ(Count(form->A1Paint.Canvas(), kWaveServo), 0);
}

TEST_F(SlotsWaveform, PaintingA3DoesNotAskForEndlessRepaints) {
    Fill(5, 500);
    int repaints = 0;
    form->A3Paint.OnViewChange = [&](TComponent&, TChange c) { repaints += c == TChange::Picture; };
    form->A3Paint.Paint();
    form->A3Paint.Paint();
    // One picture change is allowed over the two paints. A paint that changed the picture each
    // time would count 2 and, in a running window, call for the next paint without end.
    EXPECT_LE(repaints, 1);
    EXPECT_GT(Count(form->A3Paint.Canvas(), kWavePhase1), 0);
}

TEST_F(SlotsWaveform, ChannelBoxesAreRepaintedFromTheStoredPictures) {
    form->A1Paint.Paint();  // first paint: the pictures take the look of the empty boxes
    ASSERT_FALSE(form->FirstPaint);
    Fill(4, 800);
    form->DrawWaveform(4);
    // This has to be a copy, not a reference, since the next line overwrites the canvas it came
    // from.
    const TBitmap drawn = form->B2Paint.Canvas();
    form->B2Paint.Canvas() = TBitmap(256, 64, 0x123456);  // the screen lost it
    form->A1Paint.Paint();
    EXPECT_EQ(form->B2Paint.Canvas(), drawn);
}

// The window moves to a screen of twice the density (or is first shown on
// one): the next paint draws every stored picture anew at that scale, from
// the summary made for its height, and the same at 1 again.
TEST_F(SlotsWaveform, APaintAtAnotherScaleDrawsThePicturesAnew) {
    form->A1Paint.Paint();
    for (int k = 1; k <= 4; ++k) {
        // Each slot gets its own length and level, from 4000 and 0x50 for slot 1 to 7000 and 0xB0
        // for slot 4, so mixed-up pictures show.
        Fill(k, 3000 + 1000 * k, std::uint8_t(0x30 + 0x20 * k));
        // Every seventh byte is varied to give the trace peaks. The values run from 16 to at most
        // 215, so none wraps round in a byte.
        for (int i = 0; i < 3000; i += 7) form->SlotData[k].Edit()[std::size_t(i)] = std::uint8_t(0x10 + i % 200);
        form->ShowSlotOptions(k);
        form->ApplySlotOptions(k);
    }
    // The canvases become 512x128, 384x96 and then 256x64; ending at 1.0 also covers the way back
    // to the first size.
    for (double scale : {2.0, 1.5, 1.0}) {
        SCOPED_TRACE(scale);
        for (int k = 1; k <= 4; ++k) form->SlotPaint(k)->SetScale(scale);
        form->A1Paint.Paint();  // any of the four boxes repaints all four
        for (int k = 1; k <= 4; ++k) {
            const TBitmap& canvas = form->SlotPaint(k)->Canvas();
            // The reference below takes its size from this canvas, so without these two checks a
            // wrong size would only be compared with itself.
            ASSERT_EQ(canvas.Width, int(256 * scale)) << k;
            ASSERT_EQ(canvas.Height, int(64 * scale)) << k;
            WaveformScene scene;
            scene.Header = form->Slots[k].Header;
            scene.Image = form->SlotData[k];
            scene.ServoLines = k == 1 && form->A1Hilf.Checked();
            scene.ServoCurve = form->ServoCurve;
            TBitmap reference(canvas.Width, canvas.Height);
            // The scene gets the slot's data but no summary, so this drawing is a yardstick for
            // the one the form made.
            DrawWaveformBySegments(reference, scene);
            EXPECT_EQ(canvas, reference) << k;
            EXPECT_EQ(form->Slots[k].WaveBitmap, canvas) << k;
            EXPECT_TRUE(form->WaveSummaries[k].Describes(form->SlotData[k], canvas.Height)) << k;
        }
    }
}

// A dark window: the background is the window's, the trace its text
// colour; a light one keeps the fixed colours whatever its exact grey.
TEST_F(SlotsWaveform, PicturesFollowADarkWindow) {
    Fill(3, 800, 0x20);
    form->ApplySlotOptions(3);
    form->SetWindowColors(0x202428, 0xDDDDDD);
    // The canvas is read without a paint in between, so SetWindowColors itself must have redrawn
    // it.
    EXPECT_EQ(form->B1Paint.Canvas().At(0, 0), 0x202428u);
    EXPECT_GT(Count(form->B1Paint.Canvas(), 0xDDDDDD), 100);
    EXPECT_EQ(Count(form->B1Paint.Canvas(), kWavePhase1), 0);
    EXPECT_EQ(form->Slots[3].WaveBitmap, form->B1Paint.Canvas());
    form->SetWindowColors(0xEFEFEF, 0x000000);
    EXPECT_EQ(form->B1Paint.Canvas().At(0, 0), clBtnFace);
    EXPECT_GT(Count(form->B1Paint.Canvas(), kWavePhase1), 100);
}

TEST_F(SlotsWaveform, CaptionsUnderMemoryControl) {
    // Captions drop the folder and whatever stands from ## up to the extension: engine##2.wav
    // becomes engine.wav, while horn.wav stays as it is.
    form->Slots[1].Phase1File = "/sounds/engine##2.wav";
    form->Slots[2].Phase1File = "/sounds/horn.wav";
    form->Slots[5].Phase1File = "/sounds/idle##x.raw";
    form->Slots[3].Phase1File = "/sounds/b##1.pcm";
    form->ShowSlotCaptions();
    EXPECT_EQ(form->A1Group.Caption(), "   Sample    A1   (short pulse)     engine.wav");
    EXPECT_EQ(form->A2Group.Caption(), "   Sample    A2   (long pulse)      horn.wav");
    EXPECT_EQ(form->A3Group.Caption(), "   Sample    A3  idle.raw");
    EXPECT_EQ(form->B1Group.Caption(), "   Sample    B1    (short pulse / VSK)    b.pcm");
    EXPECT_EQ(form->B2Group.Caption(), "   Sample    B2   (long pulse)      ");
    EXPECT_EQ(form->Status.PanelText(1), "      Control: Memory   ");
    EXPECT_EQ(form->PageControl1.ActivePage(), &form->MemSheet);

    form->Slots[1].Header.Momentary = 1;
    form->Slots[3].Header.Momentary = 1;
    // Slot 4 gets a file so that the missing name in B2's caption below comes from B1's momentary
    // function and not from an empty slot.
    form->Slots[4].Phase1File = "/x/b2.wav";
    form->ShowSlotCaptions();
    EXPECT_EQ(form->A1Group.Caption(), "   Sample    A1 (Mom. function)    engine.wav");
    EXPECT_EQ(form->A2Group.Caption(), "   Sample    A2        (N/A)        ");
    EXPECT_EQ(form->B1Group.Caption(), "   Sample    B1 (Mom. function)    b.pcm");
    EXPECT_EQ(form->B2Group.Caption(), "   Sample    B2        (N/A)        ");
}

TEST_F(SlotsWaveform, CaptionsUnderSwitchControl) {
    form->Slots[2].Phase1File = "/sounds/horn.wav";
    form->Slots[4].Phase1File = "/x/b2.wav";
    form->SteuerSchalt.SetEnabled(true);
    form->SteuerSchalt.Click();
    EXPECT_EQ(form->A1Group.Caption(), "   Sample    A1   (Positive)    ");
    EXPECT_EQ(form->A2Group.Caption(), "   Sample    A2   (Negative)    horn.wav");
    EXPECT_EQ(form->A3Group.Caption(), "   Sample    A3    (Neutral)    ");
    EXPECT_EQ(form->B1Group.Caption(), "   Sample    B1    (VSK)    ");
    // Here B2 keeps its file name beside N/A, unlike under memory control, where N/A stands alone.
    EXPECT_EQ(form->B2Group.Caption(), "   Sample    B2        (N/A)        b2.wav");
    EXPECT_EQ(form->Status.PanelText(1), "      Control: Switch       ");
    EXPECT_EQ(form->PageControl1.ActivePage(), &form->SchaltSheet);
}

// A2's grey follows its use when another slot's options change it.
TEST_F(SlotsWaveform, A2IsRepaintedWhenItsUseChangesThroughA1) {
    Fill(2, 2000);
    form->AMomentary.Click();
    ASSERT_GT(Count(form->A2Paint.Canvas(), kWaveOutOfUse), 0);
    // Clearing A1 unchecks the momentary box: A2 is in use again.
    TMenuItem clear("Clear");
    // The tag tells the handler which slot to clear, here A1.
    clear.Tag = 1;
    form->POClearClick(&clear);
    EXPECT_EQ(Count(form->A2Paint.Canvas(), kWaveOutOfUse), 0);
    EXPECT_GT(Count(form->A2Paint.Canvas(), kWavePhase1), 0);
    // A record with the momentary function put into A1 takes A2 out of use.
    form->Slots[1].Header.Momentary = 1;
    form->Slots[1].Header.Loop = 1;
    // Only slot 1 is named in these two calls, so A2's repaint has to follow from the change of
    // its use.
    form->ShowSlotOptions(1);
    form->ApplySlotOptions(1);
    EXPECT_GT(Count(form->A2Paint.Canvas(), kWaveOutOfUse), 0);
    EXPECT_EQ(Count(form->A2Paint.Canvas(), kWavePhase1), 0);
}

}  // namespace
}  // namespace kx::test
