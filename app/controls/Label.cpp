/*
 * Setters for static text, and the pixel buffer behind a paint box. A new size or scale only makes
 * the buffer stale; the next Canvas call replaces it, and Paint makes that call before OnPaint
 * runs.
 */
#include "Label.h"

#include <cmath>

namespace kx {

void TLabel::SetAlignment(TAlignment v) {
    if (v == alignment_) return;
    alignment_ = v;
    Changed();
}

void TLabel::SetAutoSize(bool v) {
    if (v == autoSize_) return;
    autoSize_ = v;
    Changed();
}

int TPaintBox::CanvasWidth() const { return Width() > 0 ? int(std::lround(Width() * scale_)) : 0; }
int TPaintBox::CanvasHeight() const { return Height() > 0 ? int(std::lround(Height() * scale_)) : 0; }

// The range test is negated so that NaN, which fails both comparisons, also falls back to 1.
void TPaintBox::SetScale(double v) {
    // Anything but a sane ratio draws at the layout's pixels.
    if (!(v >= 0.25 && v <= 16)) v = 1;
    scale_ = v;
}

TBitmap& TPaintBox::Canvas() {
    if (canvas_.Width != CanvasWidth() || canvas_.Height != CanvasHeight()) {
        TColor background = Color() == clDefault ? clBtnFace : Color();
        // The old picture is not carried over, so OnPaint has to draw all of it again.
        canvas_ = TBitmap(CanvasWidth(), CanvasHeight(), background);
    }
    return canvas_;
}

void TPaintBox::Paint() {
    Canvas();
    if (OnPaint) OnPaint(this);
}

}  // namespace kx
