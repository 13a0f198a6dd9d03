// Static text, group box and paint box.
#pragma once

#include "Control.h"

namespace kx {

class TLabel : public TControl {
public:
    using TControl::TControl;

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);

private:
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool autoSize_ = true;
};

class TGroupBox : public TControl {
public:
    using TControl::TControl;
};

// A box the program paints itself. Canvas is its picture, as big as the
// box; OnPaint runs whenever the view is about to show it.
class TPaintBox : public TControl {
public:
    using TControl::TControl;

    TNotifyEvent OnPaint;

    // The picture, resized to the box (new pixels take the box's colour).
    TBitmap& Canvas();
    // Runs OnPaint; the view calls it before it shows Canvas.
    void Paint();

private:
    TBitmap canvas_;
};

}  // namespace kx
