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
// box in the screen's pixels; OnPaint runs whenever the view is about to
// show it.
class TPaintBox : public TControl {
public:
    using TControl::TControl;
    TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Image; }

    TNotifyEvent OnPaint;

    // The picture, resized to the box at Scale (new pixels take the box's
    // colour).
    TBitmap& Canvas();
    // Runs OnPaint; the view calls it before it shows Canvas.
    void Paint();

    // Screen pixels per pixel of the layout (the view's device pixel
    // ratio): a picture drawn at it is sharp on a dense screen.
    double Scale() const { return scale_; }
    void SetScale(double v);
    int CanvasWidth() const;
    int CanvasHeight() const;
    // Whether the picture has the size Canvas gives it (false after a
    // change of Scale or size, until Canvas is next asked for).
    bool CanvasFits() const { return canvas_.Width == CanvasWidth() && canvas_.Height == CanvasHeight(); }

private:
    TBitmap canvas_;
    double scale_ = 1;
};

}  // namespace kx
