/*
 * Makes a servo curve from A1's sound and lets settings be tried on the form's live curve before
 * they are kept. The constructor saves the curve, its loaded mark and the A1Hilf check, then puts
 * a preview in their place, which Change replaces. Apply and Cancel both go back to the saved
 * curve and set closed_, so whichever runs first decides, and the destructor cancels if neither
 * did.
 */
#include "ServoFromSoundDialog.h"

#include "MainForm.h"
#include "model/SlotSound.h"

namespace kx {

std::vector<std::uint8_t> ServoCurveFromSound(const TMainForm& f, const ServoFromSoundSettings& s) {
    const SampleHeader& h = f.Slots[1].Header;
    const std::vector<std::uint8_t>& image = f.SlotData[1];
    // The header's length may disagree with the bytes held, so the smaller counts: a TotalLen of
    // 5000 over 4000 bytes uses 4000, a negative one uses none.
    const std::size_t used = std::min<std::size_t>(image.size(), std::size_t(std::max<std::int32_t>(h.TotalLen, 0)));
    return ServoFromSound(std::span(image).first(used), SlotSoundOf(h, image).Rate, f.ServoCurve.size(), s);
}

TServoFromSoundDialog::TServoFromSoundDialog(TMainForm& f)
    : f_(f), settings_(f.ServoFromSoundLast), before_(f.ServoCurve), beforeLoaded_(f.Slots[1].ServoLoaded),
      beforeLines_(f.A1Hilf.Checked()) {
    // The curve shows over the waveform while the dialog is open.
    if (f_.A1Hilf.Enabled()) f_.A1Hilf.SetChecked(true);
    ShowPreview();
}

TServoFromSoundDialog::~TServoFromSoundDialog() {
    if (!closed_) Cancel();
}

std::string TServoFromSoundDialog::Change(const ServoFromSoundSettings& s) {
    const int rate = SlotSoundOf(f_.Slots[1].Header, f_.SlotData[1]).Rate;
    if (std::string problem = ServoFromSoundProblem(s, rate); !problem.empty()) return problem;
    // Reached only after the check passes, so a refused change leaves Apply with the earlier
    // settings.
    settings_ = s;
    ShowPreview();
    return "";
}

void TServoFromSoundDialog::ShowPreview() {
    // Held like a loaded companion, so that no pending slider change
    // rebuilds the curve under the preview.
    f_.Slots[1].ServoLoaded = 1;
    f_.ServoCurve = ServoCurveFromSound(f_, settings_);
    f_.DrawWaveform(1);
}

void TServoFromSoundDialog::PlayClick() { f_.POPlay.Click(); }

std::string TServoFromSoundDialog::PlayCaption() const { return f_.POPlay.Caption(); }

void TServoFromSoundDialog::Apply() {
    if (closed_) return;
    closed_ = true;
    // The preview changed the curve while the dialog was open: the step
    // runs from the curve before it.
    f_.ServoCurve = before_;
    // ShowPreview set this mark too, so it goes back with the curve before the step begins.
    f_.Slots[1].ServoLoaded = beforeLoaded_;
    TMainForm::TEditStep step(f_, "Servo from sound");
    f_.ServoFromSoundLast = settings_;
    f_.ServoCurve = ServoCurveFromSound(f_, settings_);
    f_.Slots[1].ServoLoaded = 1;
    f_.Slots[1].Changed = 1;
    f_.ShowServoCurve(1);
    f_.UpdateServoSliders();
    f_.DrawWaveform(1);
}

void TServoFromSoundDialog::Cancel() {
    if (closed_) return;
    closed_ = true;
    f_.ServoCurve = before_;
    f_.Slots[1].ServoLoaded = beforeLoaded_;
    // Apply leaves this check as it stands; only Cancel restores it.
    f_.A1Hilf.SetChecked(beforeLines_);
    f_.DrawWaveform(1);
}

void TMainForm::POServoFromSoundClick(TObject*) {
    if (SlotSoundOf(Slots[1].Header, SlotData[1]).Empty()) {
        Status.SetPanelText(0, "A1 holds no sound");
        return;
    }
    // Lives only for this call, so RunServoFromSound must be done with it on return. If none is
    // set, the destructor puts the old curve back.
    TServoFromSoundDialog dialog(*this);
    if (RunServoFromSound) RunServoFromSound(dialog);
}

}  // namespace kx
