// The servo sliders of slot A1 and the curve they build.
#include "app/MainForm.h"
#include "model/ServoCurve.h"

#include <algorithm>
#include <span>

namespace kx {

void TMainForm::ReadServoSliders(std::array<std::uint8_t, ServoPointCount>& points) {
    SliderPositions pos{};
    for (int i = 0; i < ServoPointCount; ++i) pos[i] = ServoSlider(i + 1)->Position();
    points = ServoPointsFromSliders(pos);
}

void TMainForm::BuildServoCurve(std::vector<std::uint8_t>& dest, int high, int k) {
    // high is the last index to fill, not a count, so -1 (the size of an empty curve less one)
    // ends here.
    if (k < 1 || k > kSlotCount || high < 0) return;
    // A curve from a ".srv" file stays until a slider is touched.
    if (Slots[k].ServoLoaded == 1) {
        // The curve now comes from elsewhere, so the builder must not go on from what it built
        // before.
        servoBuilder_.Forget();
        return;
    }
    ServoPoints points;
    ReadServoSliders(points);
    // With 100 entries and high 99, n is 100; a larger high is cut to what dest holds.
    const std::size_t n = std::min(dest.size(), std::size_t(high) + 1);
    servoBuilder_.Build(std::span<std::uint8_t>(dest.data(), n), Slots[k].Header.TotalLen, points);
}

void TMainForm::FitServoCurve() { ExtendServoCurve(ServoCurve, ServoCurveEntriesFor(Slots[1].Header.TotalLen)); }

void TMainForm::ShowServoCurve(int k) {
    servoBuilder_.Forget();
    // While this is 0, A1SrvTrkBr1Change only refreshes the labels, so positions set from the
    // curve neither start Timer2 nor clear ServoLoaded.
    SlidersLive = 0;
    if (k == 1) {
        // The curve must have the length that TotalLen asks for before positions are read back
        // from it. If none can be found, the sliders stay where they are.
        FitServoCurve();
        if (auto pos = SlidersFromCurve(ServoCurve, Slots[1].Header.TotalLen))
            for (int i = 0; i < ServoPointCount; ++i) ServoSlider(i + 1)->SetPosition((*pos)[i]);
    }
    SlidersLive = 1;
}

void TMainForm::UpdateServoSliders() {
    const bool usable = ServoSlidersUsable(Slots[1].Header.TotalLen);
    if (!usable) A1Hilf.SetChecked(false);
    for (int n = 1; n <= ServoPointCount; ++n) {
        ServoSlider(n)->SetEnabled(usable);
        ServoSlider(n)->SetSliderVisible(usable);
    }
    A1SetToZero.SetEnabled(usable);
    if (!usable)
        for (int n = 1; n <= ServoPointCount; ++n) ServoSlider(n)->SetPosition(0);
    A1Hilf.SetEnabled(usable);
    SlidersLive = 1;
}

void TMainForm::A1SrvTrkBr1Change(TObject*) {
    for (int n = 1; n <= ServoPointCount; ++n) ServoLabel(n)->SetCaption(ServoSliderText(ServoSlider(n)->Position()));
    if (SlidersLive == 1) {
        // A step only marks the curve as the sliders' own and leaves the building to Timer2Timer,
        // so the curve is not computed in this handler.
        OpenSliderStep();
        Timer2.SetEnabled(true);
        Slots[1].ServoLoaded = 0;
    }
}

void TMainForm::A1SrvTrkBr1KeyDown(TObject* Sender, unsigned short& Key, TShiftState) {
    OpenSliderStep();
    if (Key == 0x30 || Key == 0x60) {
        if (auto* slider = dynamic_cast<TTrackBar*>(Sender)) slider->SetPosition(0);
    } else {
        // The move this key makes starts the delay afresh.
        Timer2.SetEnabled(false);
    }
    Slots[1].ServoLoaded = 0;
}

void TMainForm::A1SetToZeroClick(TObject*) {
    for (int n = 1; n <= ServoPointCount; ++n) ServoSlider(n)->SetPosition(0);
    // Must come before BuildServoCurve, which returns without building while ServoLoaded is 1.
    Slots[1].ServoLoaded = 0;
    FitServoCurve();
    BuildServoCurve(ServoCurve, int(ServoCurve.size()) - 1, 1);
    DrawWaveform(1);
}

void TMainForm::Timer2Timer(TObject*) {
    Slots[1].Changed = 1;
    FitServoCurve();
    BuildServoCurve(ServoCurve, int(ServoCurve.size()) - 1, 1);
    if (A1Hilf.Checked()) DrawWaveform(1);
}

void TMainForm::A1HilfClick(TObject*) { DrawWaveform(1); }

void TMainForm::A1ServoClick(TObject* Sender) {
    Slots[1].Changed = 1;
    // The two controls exclude each other. The other one is cleared before SwitchFunction is read
    // from A1Schalt, so the record gets the final state of the pair.
    if (Sender == &A1Servo && A1Servo.Checked()) A1Schalt.SetChecked(false);
    Slots[1].Header.SwitchFunction = A1Schalt.Checked() ? 1 : 0;
    DrawWaveform(1);
}

void TMainForm::A1SchaltClick(TObject* Sender) {
    Slots[1].Changed = 1;
    if (Sender == &A1Schalt && A1Schalt.Checked()) A1Servo.SetChecked(false);
    Slots[1].Header.SwitchFunction = A1Schalt.Checked() ? 1 : 0;
    DrawWaveform(1);
}

}  // namespace kx
