/*
 * State of a status bar's panels and of a gauge, without any drawing. Changes are reported through
 * Changed, with Children when a panel is added. The gauge's setters keep minValue_ <= progress_ <=
 * maxValue_.
 */
#include "StatusBar.h"

#include <algorithm>

namespace kx {

void TStatusBar::AddPanel(int width, std::string text) {
    panels_.push_back(TStatusPanel{std::move(text), width});
    Changed(TChange::Children);
}

std::string TStatusBar::PanelText(int index) const {
    if (index < 0 || index >= int(panels_.size())) return {};
    return panels_[std::size_t(index)].Text;
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
    if (index < 0 || index >= int(panels_.size())) return;
    if (panels_[std::size_t(index)].Text == text) return;
    panels_[std::size_t(index)].Text = text;
    Changed();
}

void TStatusBar::SetSizeGrip(bool v) {
    sizeGrip_ = v;
    Changed();
}

void TGauge::SetMinValue(int v) {
    minValue_ = v;
    // A bound moved past the other takes it along, as std::clamp needs ordered bounds: a minimum
    // of 120 on 0..100 gives the range 120..120 and progress 120.
    if (maxValue_ < minValue_) maxValue_ = minValue_;
    progress_ = std::clamp(progress_, minValue_, maxValue_);
    Changed();
}

void TGauge::SetMaxValue(int v) {
    maxValue_ = v;
    if (minValue_ > maxValue_) minValue_ = maxValue_;
    progress_ = std::clamp(progress_, minValue_, maxValue_);
    Changed();
}

void TGauge::SetProgress(int v) {
    v = std::clamp(v, minValue_, maxValue_);
    if (v == progress_) return;
    progress_ = v;
    Changed();
}

int TGauge::PercentDone() const {
    // Widened because the difference of two ints, or its product with 100, can overflow. For
    // -50..150 at progress 0 this gives 50 * 100 / 200 = 25; an empty range gives 0.
    long long range = (long long)maxValue_ - minValue_;
    if (range <= 0) return 0;
    return int(((long long)progress_ - minValue_) * 100 / range);
}

void TGauge::SetForeColor(TColor v) {
    if (v == foreColor_) return;
    foreColor_ = v;
    Changed();
}

void TGauge::SetBackColor(TColor v) {
    if (v == backColor_) return;
    backColor_ = v;
    Changed();
}

void TGauge::SetKind(TGaugeKind v) {
    kind_ = v;
    Changed();
}

void TGauge::SetShowText(bool v) {
    showText_ = v;
    Changed();
}

}  // namespace kx
