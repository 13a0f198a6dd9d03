/*
 * Passes the user's actions on to the handlers that are set and keeps the checked state of boxes
 * and radio buttons, telling the view before OnClick runs.
 */
#include "Button.h"

namespace kx {

void TButton::Click() {
    if (OnClick) OnClick(this);
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TCheckBox::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    Changed();
    if (OnClick) OnClick(this);
}

void TRadioButton::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    Changed();
    if (!v) return;
    // Siblings are cleared before OnClick, so the handler sees one button checked. Their
    // SetChecked(false) returns early and doesn't come back here.
    if (Parent())
        for (TControl* sibling : Parent()->Controls())
            if (auto* rb = dynamic_cast<TRadioButton*>(sibling); rb && rb != this) rb->SetChecked(false);
    if (OnClick) OnClick(this);
}

}  // namespace kx
