#include "RadioGroup.h"

namespace kx {

void TRadioGroup::SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    if (itemIndex_ >= int(items_.size())) itemIndex_ = -1;
    Changed(TChange::Children);
}

void TRadioGroup::SetItemIndex(int v) {
    if (v < -1 || v >= int(items_.size())) v = -1;
    if (v == itemIndex_) return;
    itemIndex_ = v;
    Changed();
    if (v >= 0 && OnClick) OnClick(this);
}

}  // namespace kx
