// Push button, check box and radio button.
#pragma once

#include "Control.h"

namespace kx {

class TButton : public TControl {
public:
    using TControl::TControl;

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    // The user's actions, forwarded by the view.
    void Click();
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
};

// OnClick fires whenever Checked changes, by the user or by the program.
class TCheckBox : public TControl {
public:
    using TControl::TControl;

    bool Checked() const { return checked_; }
    void SetChecked(bool v);

    TNotifyEvent OnClick;

    // A click of the user toggles the box.
    void Click() { SetChecked(!checked_); }

private:
    bool checked_ = false;
};

// Radio buttons with the same parent form one group. OnClick fires when the
// button becomes checked, by the user or by the program; unchecking it fires
// nothing.
class TRadioButton : public TControl {
public:
    using TControl::TControl;

    bool Checked() const { return checked_; }
    void SetChecked(bool v);

    TNotifyEvent OnClick;

    void Click() { SetChecked(true); }

private:
    bool checked_ = false;
};

}  // namespace kx
