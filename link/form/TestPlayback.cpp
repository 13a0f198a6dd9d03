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

struct TestSlot {
    TMouseHandler press;
    TMouseHandler release;
};

// Slots are numbered A1, A2, B1, B2, A3, so A3 is the default case. StopAllTests calls press
// directly; TestPress installs release as the button's mouse-up handler.
TestSlot TestHandlers(int s) {
    switch (s) {
        case 1: return {&TMainForm::A1TestMouseDown, &TMainForm::A1TestMouseUp};
        case 2: return {&TMainForm::A2TestMouseDown, &TMainForm::A2TestMouseUp};
        case 3: return {&TMainForm::B1TestMouseDown, &TMainForm::B1TestMouseUp};
        case 4: return {&TMainForm::B2TestMouseDown, &TMainForm::B2TestMouseUp};
        default: return {&TMainForm::A3TestMouseDown, &TMainForm::A3TestMouseUp};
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

// In momentary style the press sends play and the release sends stop, with Tag staying 0. In
// toggle style the first press sets Tag to 1 and sends play, the second sets it back to 0 and
// sends stop, and the releases send nothing.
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
        const TMouseHandler release = TestHandlers(s).release;
        // The handler outlives this call, so release is captured by value; the form is held by
        // reference.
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
            // In switch control, stopping B1 leaves B2's button disabled.
            for (TButton* p : Partners(f, s))
                if (!(s == 3 && f.SteuerSchalt.Checked())) p->SetEnabled(true);
            b.SetCaption(f.Test1.Caption());
            b.Tag = 0;
            command = *TestStop(s);
        }
        // A release handler left from an earlier momentary press would stop the toggle test as
        // soon as the mouse button came up.
        b.OnMouseUp = nullptr;
    }
    // Tag and caption are settled before the wait, so a reset by SelectedPortGone during it is not
    // overwritten.
    SendTestCommand(f, command);
}

void TestRelease(TMainForm& f, int s) {
    TButton& b = *f.TestButton(s);
    // Disabled until the stop command is answered or times out, so that no new press starts a test
    // in between.
    b.SetEnabled(false);
    SendTestCommand(f, *TestStop(s));
    b.SetEnabled(true);
}

}  // namespace

bool TMainForm::PlaysMomentary(int s) {
    const TCheckBox* momentaryBox = MomentaryBox(*this, s);
    // The first mode, or none chosen, plays momentary whatever the box says. A3 has no box and
    // goes by its mode group alone.
    return ModeGroup(s)->ItemIndex() <= 0 || (momentaryBox && momentaryBox->Checked());
}

void TMainForm::A1TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { TestPress(*this, 1, Button); }
void TMainForm::A2TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { TestPress(*this, 2, Button); }
void TMainForm::B1TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { TestPress(*this, 3, Button); }
void TMainForm::B2TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { TestPress(*this, 4, Button); }
void TMainForm::A3TestMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) { TestPress(*this, 5, Button); }

void TMainForm::A1TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { TestRelease(*this, 1); }
void TMainForm::A2TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { TestRelease(*this, 2); }
void TMainForm::B1TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { TestRelease(*this, 3); }
void TMainForm::B2TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { TestRelease(*this, 4); }
void TMainForm::A3TestMouseUp(TObject*, TMouseButton, TShiftState, int, int) { TestRelease(*this, 5); }

void TMainForm::StopAllTests() {
    for (int s : {1, 2, 5, 3, 4}) {
        TButton& b = *TestButton(s);
        // TestPress sets this caption together with Tag 1, so the press takes its stop branch. An
        // idle or momentary button shows Test1's caption and must be passed over, since a press
        // would start it.
        if (b.Caption() == Stop1.Caption()) (this->*TestHandlers(s).press)(&b, TMouseButton::mbLeft, {}, 0, 0);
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
    // Taken off so that a click raised by changing the check mark cannot enter this function
    // again; it is put back once the slots are done.
    TNotifyEvent own = std::exchange(chosen.OnClick, nullptr);
    if (!chosen.Checked()) {
        chosen.SetChecked(true);
        other.SetChecked(false);
    }
    // Runs even if the item was already checked. Every slot's options are shown in the new mode
    // before the first slot's are applied.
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
