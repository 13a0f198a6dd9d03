// "Play on PC": a slot through the PC's sound output, as the module plays
// it: from the slot's pop-up menu, or with the space bar over its panel,
// held or pressed twice as its Test button would be.
#include "app/MainForm.h"
#include "model/SlotNames.h"
#include "model/SlotSound.h"

#include <utility>

namespace kx {
namespace {

const char* const kPlayCaption = "Play on PC";
const char* const kStopCaption = "Stop on PC";

std::string PlayingText(int s, int rate) {
    return "Playing " + std::string(SlotName(s)) + " on the PC (8-bit, " + std::to_string(rate) + " Hz)";
}

bool PlaysSlot(const TMainForm& f, int s) { return f.PcPlayer && f.PcPlayer->Tag() == s; }

// Each slot's menu item offers to stop the slot that plays until it was
// told to stop, and to play every other one.
void ShowPlayCaptions(TMainForm& f) {
    for (int s = 1; s <= kSlotCount; ++s) {
        const bool stoppable = PlaysSlot(f, s) && !f.PcPlayer->Stopping();
        f.SlotMenuItem(s, TSlotMenuRow::PlayOnPc)->SetCaption(stoppable ? kStopCaption : kPlayCaption);
    }
}

// Said in a dialog the first time only; the status bar says it each time.
void NoSoundDevice(TMainForm& f, const std::string& reason) {
    const std::string text = "No sound device: the PC cannot play the sample (" + reason + ")";
    f.Status.SetPanelText(0, text);
    if (f.NoSoundDeviceShown) return;
    f.NoSoundDeviceShown = true;
    f.ShowMessageDialog(text, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, "");
}

bool StartPlaying(TMainForm& f, int s, bool toggled) {
    const SlotSound sound = SlotSoundOf(f.Slots[std::size_t(s)].Header, f.SlotData[std::size_t(s)]);
    if (sound.Empty()) {
        f.Status.SetPanelText(0, std::string(SlotName(s)) + " holds no sound");
        return false;
    }
    if (!f.PcPlayer) f.PcPlayer = std::make_unique<TSlotPlayer>(FactoryThrough(&f.MakeAudioOutput));
    if (const std::string error = f.PcPlayer->Play(sound, s, f.SlotData[std::size_t(s)]); !error.empty()) {
        ShowPlayCaptions(f);
        NoSoundDevice(f, error);
        return false;
    }
    f.PlayToggled = toggled;
    f.Status.SetPanelText(0, PlayingText(s, sound.Rate));
    f.PlayTimer.SetEnabled(true);
    ShowPlayCaptions(f);
    return true;
}

void StopPlaying(TMainForm& f) {
    if (!f.PcPlayer) return;
    f.PcPlayer->Stop();
    f.PlayToggled = false;
    ShowPlayCaptions(f);
}

}  // namespace

void TMainForm::POPlayClick(TObject* Sender) {
    const int s = TagOf(Sender);
    if (s < 1 || s > kSlotCount) return;
    // A menu cannot be held: it starts and stops as a toggle.
    if (PlaysSlot(*this, s) && !PcPlayer->Stopping()) StopPlaying(*this);
    else StartPlaying(*this, s, true);
}

void TMainForm::PlayKeyDown(int s) {
    if (s < 1 || s > kSlotCount) return;
    if (PlaysSlot(*this, s) && PlayToggled && !PcPlayer->Stopping()) {
        StopPlaying(*this);
        return;
    }
    const bool momentary = PlaysMomentary(s);
    if (StartPlaying(*this, s, !momentary) && momentary) PlayKeySlot = s;
}

void TMainForm::PlayKeyUp() {
    const int s = std::exchange(PlayKeySlot, 0);
    if (s != 0 && PlaysSlot(*this, s)) StopPlaying(*this);
}

void TMainForm::PlayTimerTimer(TObject*) {
    ShowPlayPosition();
    if (!PcPlayer || PcPlayer->Playing()) return;
    PlayTimer.SetEnabled(false);
    PlayToggled = false;
    ShowPlayCaptions(*this);
    if (const std::string error = PcPlayer->TakeError(); !error.empty())
        Status.SetPanelText(0, "Playing on the PC stopped: " + error);
    else if (Status.PanelText(0).starts_with("Playing "))
        Status.SetPanelText(0, Ok1.Caption());
}

}  // namespace kx
