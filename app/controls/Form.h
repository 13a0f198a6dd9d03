// A top-level window: a control with a menu bar and a fixed client area.
#pragma once

#include "Control.h"
#include "Menu.h"

namespace kx {

enum class TFormBorderStyle { bsSizeable, bsSingle, bsDialog };

class TForm : public TControl {
public:
    explicit TForm(std::string name) : TControl(std::move(name), nullptr) {}

    // Width and Height of a form are those of its client area.
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }

    TMainMenu* Menu = nullptr;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    bool MinimizeButton = true;
    bool MaximizeButton = true;

    // The control that has the keyboard focus, kept by the view.
    TControl* ActiveControl = nullptr;
};

}  // namespace kx
