#include "Label.h"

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

TBitmap& TPaintBox::Canvas() {
    if (canvas_.Width != Width() || canvas_.Height != Height()) {
        TColor background = Color() == clDefault ? clBtnFace : Color();
        canvas_ = TBitmap(Width() > 0 ? Width() : 0, Height() > 0 ? Height() : 0, background);
    }
    return canvas_;
}

void TPaintBox::Paint() {
    Canvas();
    if (OnPaint) OnPaint(this);
}

}  // namespace kx
