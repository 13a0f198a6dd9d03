// The waveform pictures of the slots and the slot captions.
#include "app/MainForm.h"
#include "model/SlotNames.h"
#include "model/WaveformRaster.h"

#include <algorithm>

namespace kx {

namespace {
// The header fields the picture is drawn from (the lengths), not the flags.
bool SameOutline(const SampleHeader& a, const SampleHeader& b) {
    return a.Phase1Len == b.Phase1Len && a.Phase2Len == b.Phase2Len && a.Phase3Len == b.Phase3Len &&
           a.ThreePhases == b.ThreePhases && a.TotalLen == b.TotalLen;
}
}  // namespace

void TMainForm::DrawWaveform(int s) {
    if (s < 1 || s > kSlotCount) return;
    Timer2.SetEnabled(false);
    RedrawWaveform(s);
}

// The picture alone: the playback cursor redraws it many times a second
// and must leave a pending slider change alone.
void TMainForm::RedrawWaveform(int s) {
    if (s < 1 || s > kSlotCount) return;
    if (PicturesShown)
        DrawPicture(s);
    else
        FitServoCurve();
}

void TMainForm::DrawPicture(int s) {
    TPaintBox& box = *SlotPaint(s);
    TBitmap& canvas = box.Canvas();
    WaveformScene scene;
    scene.Header = Slots[s].Header;
    scene.Image = SlotData[s];
    scene.Colours = PictureColours();
    scene.Background = box.Color() == clDefault ? scene.Colours.Background : box.Color();
    scene.OutOfUse = (s == 2 || s == 4) && Slots[s].Available == 0;
    scene.ServoLines = s == 1 && A1Hilf.Checked() && SteuerMem.Checked();
    scene.SwitchFunction = A1Schalt.Checked();
    FitServoCurve();
    scene.ServoCurve = ServoCurve;
    // Made anew when the picture's height changed with the screen's scale.
    if (!WaveSummaries[s].Describes(SlotData[s], SlotData[s].Version(), canvas.Height)) {
        WaveSummaries[s] = SummariseWaveform(SlotData[s], canvas.Height);
        WaveSummaries[s].Version = SlotData[s].Version();
    }
    scene.Summary = &WaveSummaries[s];

    // The same sound as last time is the same picture of it: an option that
    // does not show (a rate, the momentary box) or a slider step costs no
    // walk over the image.
    TDrawnWaveform& drawn = drawnWaveforms_[std::size_t(s)];
    const bool sameSound = drawn.Sound.Width == canvas.Width && drawn.Sound.Height == canvas.Height &&
                           SameOutline(drawn.Scene.Header, scene.Header) && drawn.Version == SlotData[s].Version() &&
                           drawn.Scene.Image.data() == scene.Image.data() &&
                           drawn.Scene.Image.size() == scene.Image.size() && drawn.Scene.Colours == scene.Colours &&
                           drawn.Scene.Background == scene.Background && drawn.Scene.OutOfUse == scene.OutOfUse;
    if (!sameSound) {
        WaveformScene sound = scene;
        sound.ServoLines = false;
        drawn.Sound = TBitmap(canvas.Width, canvas.Height);
        kx::DrawWaveform(drawn.Sound, sound);
        drawn.Version = SlotData[s].Version();
    }
    // The line's summary follows the curve's changes, whoever made them.
    bool lineChanged = false;
    if (scene.ServoLines) {
        lineChanged = RefreshServoLine(drawn.Servo, scene.ServoCurve, std::int64_t(scene.Header.TotalLen) / 256 + 1,
                                       canvas.Width, canvas.Height, scene.SwitchFunction);
        scene.ServoSummary = &drawn.Servo;
    }
    if (!sameSound || lineChanged || drawn.Scene.ServoLines != scene.ServoLines ||
        drawn.Picture.Width != canvas.Width || drawn.Picture.Height != canvas.Height) {
        drawn.Picture = drawn.Sound;
        if (scene.ServoLines) DrawServoLine(drawn.Picture, scene);
    }
    drawn.Scene = scene;
    drawn.Scene.Summary = nullptr;
    drawn.Scene.ServoSummary = nullptr;
    TBitmap picture = drawn.Picture;
    DrawPlayPosition(s, picture);
    // A3 is drawn from its own paint: asking for a repaint only when the
    // picture changed keeps that from repainting for ever.
    if (picture != canvas) {
        canvas = std::move(picture);
        box.Invalidate();
    }
    if (s <= 4) Slots[s].WaveBitmap = canvas;
}

void TMainForm::A1PaintPaint(TObject*) {
    // A picture made at another scale (the window moved to another screen,
    // or the first paint on a dense one) is drawn anew at the box's.
    for (int s = 1; s <= 4; ++s) {
        const TPaintBox& box = *SlotPaint(s);
        if (!box.CanvasFits() || Slots[s].WaveBitmap.Width != box.CanvasWidth() ||
            Slots[s].WaveBitmap.Height != box.CanvasHeight())
            RedrawWaveform(s);
    }
    if (FirstPaint) {
        for (int s = 1; s <= kSlotCount; ++s) Slots[s].WaveBitmap = SlotPaint(s)->Canvas();
        FirstPaint = false;
        return;
    }
    for (int s = 1; s <= 4; ++s) {
        TPaintBox& box = *SlotPaint(s);
        if (box.Canvas() != Slots[s].WaveBitmap) {
            box.Canvas() = Slots[s].WaveBitmap;
            box.Invalidate();
        }
    }
}

void TMainForm::A3PaintPaint(TObject*) { DrawWaveform(5); }

WavePalette TMainForm::PictureColours() const { return WavePaletteFor(WindowColor, WindowTextColor); }

void TMainForm::SetWindowColors(TColor window, TColor text) {
    const WavePalette was = PictureColours();
    WindowColor = window;
    WindowTextColor = text;
    if (PictureColours() == was) return;
    for (int s = 1; s <= kSlotCount; ++s) RedrawWaveform(s);
    A1ServoArm.Invalidate();
}

void TMainForm::ShowSlotCaptions() {
    const bool memory = SteuerMem.Checked(), switched = SteuerSchalt.Checked();
    Status.SetPanelText(1, Steuer0.Caption() + ": " + (switched ? Steuer2 : Steuer1).Caption());

    std::string name[kSlotCount + 1], role[kSlotCount + 1];
    // A sound that no file holds was read from the module.
    for (int s = 1; s <= kSlotCount; ++s)
        name[s] = Slots[s].Phase1File.empty() && Slots[s].Header.TotalLen > 1 ? kFromModuleName
                                                                               : SlotDisplayName(Slots[s].Phase1File);

    if (memory) {
        role[1] = Tast1.Caption();
        role[2] = Tast2.Caption();
        PageControl1.SetActivePage(&MemSheet);
        if (Slots[1].Header.Momentary == 1) {
            name[2].clear();
            role[1] = Tast3.Caption();
            role[2] = Tast4.Caption();
        }
    }
    if (switched) {
        role[1] = Level1.Caption();
        role[2] = Level3.Caption();
        role[5] = Level2.Caption();
        PageControl1.SetActivePage(&SchaltSheet);
    }
    if (memory) {
        role[3] = Tast5.Caption();
        role[4] = Tast2.Caption();
        if (Slots[3].Header.Momentary == 1) {
            name[4].clear();
            role[3] = Tast3.Caption();
            role[4] = Tast4.Caption();
        }
    }
    if (switched) {
        role[3] = Level4.Caption();
        role[4] = Tast4.Caption();
    }
    for (int s = 1; s <= kSlotCount; ++s)
        SlotGroup(s)->SetCaption(Samp1.Caption() + " " + SlotName(s) + " " + role[s] + " " + name[s]);
}

}  // namespace kx
