// Where Play on PC is, shown as it is heard: a line on the playing slot's
// waveform and, while A1 plays, the servo position the module would give
// at that moment, taken from the bytes the download sends.
#include "app/MainForm.h"
#include "link/ServoAtPlayback.h"
#include "model/PlayCursor.h"
#include "model/WaveformRaster.h"

namespace kx {
namespace {

std::optional<std::uint8_t> ServoNow(const TMainForm& f) {
    if (f.PlayCursorSlot != 1 || f.PlayCursorAt < 0) return std::nullopt;
    return ServoByteAtOffset(f.SlotData[1], f.Slots[1].Header.ThreePhases != 0, f.ServoCurve, f.PlayCursorAt);
}

}  // namespace

void TMainForm::ShowPlayPosition() {
    const int s = PcPlayer ? PcPlayer->Tag() : 0;
    std::int64_t at = -1;
    if (s != 0)
        if (auto heard = PcPlayer->HeardOffset()) at = *heard;
    const int was = PlayCursorSlot;
    if (s == was && at == PlayCursorAt) return;
    PlayCursorSlot = at >= 0 ? s : 0;
    PlayCursorAt = at;
    if (was != 0 && was != PlayCursorSlot) RedrawWaveform(was);
    if (PlayCursorSlot != 0) RedrawWaveform(PlayCursorSlot);
    if (was == 1 || PlayCursorSlot == 1) {
        const auto v = ServoNow(*this);
        A1ServoNow.SetCaption(ServoNowText(v, A1Schalt.Checked()));
        // Shown only while there is a position to show.
        A1ServoArm.SetVisible(v.has_value());
        A1ServoArm.Invalidate();
    }
}

void TMainForm::DrawPlayPosition(int s, TBitmap& picture) {
    if (s != PlayCursorSlot || PlayCursorAt < 0) return;
    const int column = CursorColumn(PlayCursorAt, ImageLength(Slots[s].Header), picture.Width);
    if (column < 0) return;
    const WavePalette colours = PictureColours();
    const double scale = SlotPaint(s)->Scale();
    DrawPlayCursor(picture, column, colours.Cursor, scale);
    // The marker sits on the curve, so it shows where the curve does.
    if (s == 1 && A1Hilf.Checked() && SteuerMem.Checked())
        if (auto v = ServoNow(*this)) DrawServoMarker(picture, column, *v, A1Schalt.Checked(), colours.Servo, scale);
}

void TMainForm::A1ServoArmPaint(TObject*) {
    TBitmap& canvas = A1ServoArm.Canvas();
    const WavePalette colours = PictureColours();
    DrawServoArm(canvas, ServoNow(*this), A1Schalt.Checked(),
                 A1ServoArm.Color() == clDefault ? colours.Background : A1ServoArm.Color(), colours.Arm,
                 A1ServoArm.Scale());
}

}  // namespace kx
