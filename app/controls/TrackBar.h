// A slider with ticks.
#pragma once

#include "Control.h"

#include <functional>
#include <string>

namespace kx {

enum class TTrackBarOrientation { trHorizontal, trVertical };
enum class TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum class TTickStyle { tsNone, tsAuto, tsManual };

// OnChange fires on every change of Position, by the user or by the
// program. Positions are held within Min..Max.
class TTrackBar : public TControl {
public:
    using TControl::TControl;

    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetRange(int min, int max);
    int Position() const { return position_; }
    void SetPosition(int v);

    int PageSize() const { return pageSize_; }
    void SetPageSize(int v);
    int Frequency() const { return frequency_; }
    void SetFrequency(int v);
    TTrackBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackBarOrientation v);
    TTickMark TickMarks() const { return tickMarks_; }
    void SetTickMarks(TTickMark v);
    TTickStyle TickStyle() const { return tickStyle_; }
    void SetTickStyle(TTickStyle v);
    // Whether the thumb is drawn.
    bool SliderVisible() const { return sliderVisible_; }
    void SetSliderVisible(bool v);

    TNotifyEvent OnChange;
    TKeyEvent OnKeyDown;

    // The text the slider's label shows for a position ("25%"); without it
    // the position itself. A screen reader hears the value so, and the
    // number in it.
    std::function<std::string(int position)> PositionText;
    std::string ValueText(int position) const;
    int ValueOf(int position) const;
    // The shown values at the ends of the range, the lower one first.
    int ShownMin() const;
    int ShownMax() const;
    // The position whose shown value is nearest to value.
    int PositionFor(int value) const;

    // A key pressed on the slider, before its own effect; returns the key as
    // the handler left it (0: the key is swallowed).
    unsigned short KeyDown(unsigned short key, TShiftState shift);

private:
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    int pageSize_ = 2;
    int frequency_ = 1;
    TTrackBarOrientation orientation_ = TTrackBarOrientation::trHorizontal;
    TTickMark tickMarks_ = TTickMark::tmBottomRight;
    TTickStyle tickStyle_ = TTickStyle::tsAuto;
    bool sliderVisible_ = true;
};

}  // namespace kx
