// A group box of radio items; ItemIndex names the checked one.
#pragma once

#include "Control.h"

namespace kx {

// OnClick fires when ItemIndex changes to an item, by the user or by the
// program.
class TRadioGroup : public TControl {
public:
    using TControl::TControl;

    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(std::vector<std::string> items);

    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int v);

    // A single button of the group can be greyed while the others stay
    // usable; items without an entry are enabled.
    bool ItemEnabled(int index) const;
    void SetItemEnabled(int index, bool enabled);

    TNotifyEvent OnClick;

    void ClickItem(int index) { SetItemIndex(index); }

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    std::vector<bool> itemDisabled_;
};

}  // namespace kx
