// Test playback of the slots, the live switch positions and the choice of
// the control mode.
#include "app/MainForm.h"
#include "link/Commands.h"
#include "model/ServoCurve.h"
#include "serial/Quorlan_Serial2.h"

#include <utility>

namespace kx {

namespace {

using TMouseHandler = void (TMainForm::*)(TObject*, TMouseButton, TShiftState, int, int);

TMouseHandler ReleaseHandler(int s) {
    switch (s) {
        case 1: return &TMainForm::A1TestMouseUp;
        case 2: return &TMainForm::A2TestMouseUp;
        case 3: return &TMainForm::B1TestMouseUp;
        case 4: return &TMainForm::B2TestMouseUp;
        default: return &TMainForm::A3TestMouseUp;
    }
}

// The A slots (1, 2, 5) and the B slots (3, 4) form two groups; while one slot plays in toggle
// style, the test buttons of the rest of its group are disabled.
std::vector<TButton*> Partners(TMainForm& f, int s) {
    switch (s) {
        case 1: return {&f.A2Test, &f.A3Test};
        case 2: return {&f.A1Test, &f.A3Test};
        case 3: return {&f.B2Test};
        case 4: return {&f.B1Test};
        default: return {&f.A1Test, &f.A2Test};
    }
}

TCheckBox* MomentaryBox(TMainForm& f, int s) {
    if (s == 1 || s == 2) return &f.AMomentary;
    if (s == 3 || s == 4) return &f.BMomentary;
    return nullptr;
}

// Writes one test command and waits for the module's answer, whatever it is.
void SendTestCommand(TMainForm& f, std::uint8_t command) {
    // Cleared before the write, so that a flag left by an earlier byte is not taken for this
    // command's answer.
    f.RxFlag = false;
    if (f.Serial1) f.Serial1->WriteByte(command);
    f.WaitForAnyByte(5000);
}

void TestPress(TMainForm& f, int s, TMouseButton button) {
    if (button != TMouseButton::mbLeft) return;
    TButton& b = *f.TestButton(s);
    // A button that plays in toggle style is stopped by its next press even
    // if its mode or momentary box changed meanwhile; otherwise it could
    // never be stopped and StopAllTests would start it again.
    const bool playing = b.Tag != 0;
    const bool momentary = !playing && f.PlaysMomentary(s);
    std::uint8_t command;
    if (momentary) {
        b.SetCaption(f.Test1.Caption());
        const TMouseHandler release = ReleaseHandler(s);
        b.OnMouseUp = [&f, release](TObject* sender, TMouseButton mb, TShiftState sh, int x, int y) {
            (f.*release)(sender, mb, sh, x, y);
        };
        command = *TestPlay(s);
    } else {
        if (!playing) {
            for (TButton* p : Partners(f, s)) p->SetEnabled(false);
            b.SetCaption(f.Stop1.Caption());
            b.Tag = 1;
            command = *TestPlay(s);
        } else {
            // Back as the option rules have them: a partner whose slot is
            // out of use (momentary on, or B2 under Switch Control) stays off.
            for (TButton* p : Partners(f, s)) {
                const bool outOfUse = (p == &f.A2Test && f.AMomentary.Checked()) ||
                                      (p == &f.B2Test && (f.BMomentary.Checked() || f.SteuerSchalt.Checked()));
                p->SetEnabled(!outOfUse && f.Serial1 && f.Serial1->Active());
            }
            b.SetCaption(f.Test1.Caption());
            b.Tag = 0;
            command = *TestStop(s);
        }
        b.OnMouseUp = nullptr;
    }
    f.testPressWaiting_ = s;
    f.testReleaseDue_ = false;
    SendTestCommand(f, command);
    f.testPressWaiting_ = 0;
    if (std::exchange(f.testReleaseDue_, false) && b.OnMouseUp) b.OnMouseUp(&b, button, {}, 0, 0);
}

void TestRelease(TMainForm& f, int s) {
    TButton& b = *f.TestButton(s);
    // Disabled until the stop command is answered or times out, so that no new press starts a test
    // in between.
    b.SetEnabled(false);
    SendTestCommand(f, *TestStop(s));
    b.SetEnabled(true);
}

// A press from the user: refused while another exchange runs, whose wait
// it arrives in.
void UserPress(TMainForm& f, int s, TMouseButton button) {
    if (!f.ModuleCommandRefused()) TestPress(f, s, button);
}

// A quick click's release comes inside its own press's wait: it is sent
// once that is over. Inside any other exchange it is refused, as its press was.
void UserRelease(TMainForm& f, int s) {
    if (f.testPressWaiting_ == s) {
        f.testReleaseDue_ = true;
        return;
    }
    if (!f.ModuleCommandRefused()) TestRelease(f, s);
}

}  // namespace

bool TMainForm::PlaysMomentary(int s) {
    const TCheckBox* momentaryBox = MomentaryBox(*this, s);
    // The first mode, or none chosen, plays momentary whatever the box says. A3 has no box and
    // goes by its mode group alone.
    return ModeGroup(s)->ItemIndex() <= 0 || (momentaryBox && momentaryBox->Checked());
}

void TMainForm::A1TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { UserPress(*this, 1, Button); }
void TMainForm::A2TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { UserPress(*this, 2, Button); }
void TMainForm::B1TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { UserPress(*this, 3, Button); }
void TMainForm::B2TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { UserPress(*this, 4, Button); }
void TMainForm::A3TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { UserPress(*this, 5, Button); }

void TMainForm::A1TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { UserRelease(*this, 1); }
void TMainForm::A2TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { UserRelease(*this, 2); }
void TMainForm::B1TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { UserRelease(*this, 3); }
void TMainForm::B2TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { UserRelease(*this, 4); }
void TMainForm::A3TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { UserRelease(*this, 5); }

void TMainForm::StopAllTests() {
    for (int s : {1, 2, 5, 3, 4}) {
        TButton& b = *TestButton(s);
        // Also from inside a transfer's lock: not refused as a user's press is.
        if (b.Caption() == Stop1.Caption()) TestPress(*this, s, TMouseButton::mbLeft);
    }
}

// The sender's Tag picks both the slider and its label; a Tag without a slider changes nothing.
// The label follows the slider even when there is no port.
void TMainForm::A3SrvTrkBr1Change(TObject* Sender) {
    const int t = TagOf(Sender);
    TTrackBar* slider = SwitchSlider(t);
    if (!slider) return;
    SwitchLabel(t)->SetCaption(SwitchPositionText(slider->Position()));
    const auto frame = PositionSet(t, slider->Position());
    // No answer is awaited here, unlike for the test commands, so moving the slider is not held up
    // by the module.
    if (Serial1) {
        Serial1->WriteByte(frame[0]);
        Serial1->WriteByte(frame[1]);
    }
}

void TMainForm::A3SrvTrkBr1KeyDown(TObject* Sender, unsigned short& Key, TShiftState) {
    // The virtual key codes of 0 in the main row and on the number pad.
    if (Key != 0x30 && Key != 0x60) return;
    if (auto* slider = dynamic_cast<TTrackBar*>(Sender)) slider->SetPosition(0);
}

namespace {

// Checks `chosen`, unchecks `other` and brings every slot in step with the
// mode, with the item's own handler off meanwhile.
void ChooseControlMode(TMainForm& f, TMenuItem& chosen, TMenuItem& other) {
    TMainForm::TMemoryNoticeOnce once(f);
    TNotifyEvent own = std::exchange(chosen.OnClick, nullptr);
    if (!chosen.Checked()) {
        chosen.SetChecked(true);
        other.SetChecked(false);
    }
    for (int k : {1, 2, 5, 3, 4}) f.ShowSlotOptions(k);
    for (int k : {1, 2, 5, 3, 4}) f.ApplySlotOptions(k);
    chosen.OnClick = std::move(own);
}

}  // namespace

void TMainForm::SteuerMemClick(TObject*) { ChooseControlMode(*this, SteuerMem, SteuerSchalt); }

void TMainForm::SteuerSchaltClick(TObject*) {
    // Painting A3 is held off until all slots have changed over, so that no repaint meets them
    // half switched.
    TNotifyEvent paint = std::exchange(A3Paint.OnPaint, nullptr);
    ChooseControlMode(*this, SteuerSchalt, SteuerMem);
    A3Paint.OnPaint = std::move(paint);
}

}  // namespace kx
