// "Servo from sound…" on A1's pop-up menu: the dialog without its widgets.
// While it is open A1's servo curve is the preview, drawn over the
// waveform and heard with Play on PC; Apply keeps it as loading a servo
// companion would, Cancel (or closing) puts the old curve back.
#pragma once

#include "convert/ServoFromSound.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

class TMainForm;

// A1's whole servo curve made from A1's sound as the form holds it: the
// same bytes for the window and the command line.
std::vector<std::uint8_t> ServoCurveFromSound(const TMainForm& f, const ServoFromSoundSettings& s);

class TServoFromSoundDialog {
public:
    // Opens with the settings last used in this session.
    explicit TServoFromSoundDialog(TMainForm& f);
    ~TServoFromSoundDialog();
    TServoFromSoundDialog(const TServoFromSoundDialog&) = delete;
    TServoFromSoundDialog& operator=(const TServoFromSoundDialog&) = delete;

    const ServoFromSoundSettings& Settings() const { return settings_; }
    // Shows the curve these settings give; "" or what is wrong with them
    // (the preview then stays as it was).
    std::string Change(const ServoFromSoundSettings& s);
    // Play on PC of A1 with the preview, or its stop.
    void PlayClick();
    std::string PlayCaption() const;
    void Apply();
    void Cancel();
    bool Closed() const { return closed_; }

private:
    void ShowPreview();

    TMainForm& f_;
    ServoFromSoundSettings settings_;
    std::vector<std::uint8_t> before_;
    std::uint8_t beforeLoaded_ = 0;
    bool beforeLines_ = false;
    bool closed_ = false;
};

}  // namespace kx
