/*
 * Holds the items, the checked index and the disabled flags of a radio group. Index -1 means that
 * nothing is checked, and an index out of range is turned into it.
 */
#include "RadioGroup.h"

namespace kx {

void TRadioGroup::SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // This reset fires no OnClick. An index still in range is kept, even if it now names another
    // item.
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

bool TRadioGroup::ItemEnabled(int index) const {
    return index < 0 || index >= int(itemDisabled_.size()) || !itemDisabled_[std::size_t(index)];
}

void TRadioGroup::SetItemEnabled(int index, bool enabled) {
    if (index < 0 || ItemEnabled(index) == enabled) return;
    // The flags grow only as far as the highest index disabled so far.
    if (index >= int(itemDisabled_.size())) itemDisabled_.resize(std::size_t(index) + 1, false);
    itemDisabled_[std::size_t(index)] = !enabled;
    Changed();
}

}  // namespace kx
