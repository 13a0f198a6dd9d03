/*
 * Holds a slider's range, position and look. Position changes go through SetPosition, which
 * clamps, ignores repeats and fires OnChange last, when the new value can already be read.
 */
#include "TrackBar.h"

#include <algorithm>

namespace kx {

void TTrackBar::SetRange(int min, int max) {
    // An inverted range shrinks to the single value min, keeping the bounds ordered for
    // std::clamp.
    if (max < min) max = min;
    min_ = min;
    max_ = max;
    Changed();
    // Fits the old position to the new bounds. OnChange fires only if it has to move: 8 becomes 5
    // in 0..5.
    SetPosition(position_);
}

void TTrackBar::SetPosition(int v) {
    v = std::clamp(v, min_, max_);
    if (v == position_) return;
    position_ = v;
    Changed();
    if (OnChange) OnChange(this);
}

void TTrackBar::SetPageSize(int v) {
    pageSize_ = v;
    Changed();
}

void TTrackBar::SetFrequency(int v) {
    frequency_ = v;
    Changed();
}

void TTrackBar::SetOrientation(TTrackBarOrientation v) {
    orientation_ = v;
    Changed();
}

void TTrackBar::SetTickMarks(TTickMark v) {
    tickMarks_ = v;
    Changed();
}

void TTrackBar::SetTickStyle(TTickStyle v) {
    tickStyle_ = v;
    Changed();
}

void TTrackBar::SetSliderVisible(bool v) {
    if (v == sliderVisible_) return;
    sliderVisible_ = v;
    Changed();
}

unsigned short TTrackBar::KeyDown(unsigned short key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
    return key;
}

}  // namespace kx
