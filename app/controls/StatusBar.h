// Status bar with panels, and the gauge (a progress bar with percentage).
#pragma once

#include "Control.h"

namespace kx {

struct TStatusPanel {
    std::string Text;
    int Width = 50;
};

class TStatusBar : public TControl {
public:
    using TControl::TControl;

    const std::vector<TStatusPanel>& Panels() const { return panels_; }
    void AddPanel(int width, std::string text = {});
    // Text of panel index; out-of-range panels read as "" and ignore writes.
    std::string PanelText(int index) const;
    void SetPanelText(int index, const std::string& text);

    bool SizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(bool v);

private:
    std::vector<TStatusPanel> panels_;
    bool sizeGrip_ = true;
};

enum class TGaugeKind { gkHorizontalBar, gkVerticalBar };

class TGauge : public TControl {
public:
    using TControl::TControl;
    TAccessibleRole AccessibleRole() const override { return TAccessibleRole::ProgressBar; }

    int MinValue() const { return minValue_; }
    void SetMinValue(int v);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int v);
    // Held within MinValue..MaxValue.
    int Progress() const { return progress_; }
    void SetProgress(int v);
    // Progress as a whole percentage of the range, rounded down.
    int PercentDone() const;

    TColor ForeColor() const { return foreColor_; }
    void SetForeColor(TColor v);
    TColor BackColor() const { return backColor_; }
    void SetBackColor(TColor v);
    TGaugeKind Kind() const { return kind_; }
    void SetKind(TGaugeKind v);
    bool ShowText() const { return showText_; }
    void SetShowText(bool v);

private:
    int minValue_ = 0;
    int maxValue_ = 100;
    int progress_ = 0;
    TColor foreColor_ = clBlack;
    TColor backColor_ = clWhite;
    TGaugeKind kind_ = TGaugeKind::gkHorizontalBar;
    bool showText_ = true;
};

}  // namespace kx
