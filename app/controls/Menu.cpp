/*
 * Keeps a tree of menu items. items_ gives the order of owned and borrowed items alike, while
 * owned_ holds just those handed over. Adding goes through Attach and removal through Delete,
 * which keep items_ and parent_ in step and report the change. An owned item deleted while its own
 * handler runs waits in retired_ until a later Attach or Delete on the same parent, or until that
 * parent goes.
 */
#include "Menu.h"

#include <algorithm>

namespace kx {

TMenuItem::TMenuItem(std::string name, TMenuItem* parent, std::string caption)
    : TComponent(std::move(name)), caption_(std::move(caption)) {
    if (parent) parent->Add(*this);
}

TMenuItem::~TMenuItem() {
    // Owned items go with owned_; items that are members elsewhere only
    // forget their parent.
    for (TMenuItem* item : items_) item->parent_ = nullptr;
    items_.clear();
    // An item that is a member elsewhere can die before its parent, which must not keep a pointer
    // to it.
    if (parent_) {
        auto& siblings = parent_->items_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

void TMenuItem::FreeRetired() {
    // Items still inside Click stay for a later pass.
    std::erase_if(retired_, [](const auto& p) { return p->clickDepth_ == 0; });
}

void TMenuItem::Attach(TMenuItem& item, int index) {
    FreeRetired();
    if (item.parent_) item.parent_->Remove(item);
    // Clamped after the removal, which may have shortened this same list: moving a borrowed item
    // to index 3 of 3 puts it at 2.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, &item);
    item.parent_ = this;
    Changed(TChange::Children);
}

void TMenuItem::Add(TMenuItem& item) { Attach(item, Count()); }

TMenuItem& TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
    TMenuItem& ref = *item;
    owned_.push_back(std::move(item));
    Attach(ref, Count());
    return ref;
}

void TMenuItem::Insert(int index, TMenuItem& item) { Attach(item, index); }

TMenuItem& TMenuItem::Insert(int index, std::unique_ptr<TMenuItem> item) {
    TMenuItem& ref = *item;
    owned_.push_back(std::move(item));
    Attach(ref, index);
    return ref;
}

void TMenuItem::Delete(int index) {
    FreeRetired();
    if (index < 0 || index >= Count()) return;
    TMenuItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    // Cleared before the item can be freed below, so that its destructor does not touch this list
    // again.
    item->parent_ = nullptr;
    Changed(TChange::Children);
    auto it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == item; });
    if (it == owned_.end()) return;
    // Freeing it now would destroy the item under its running Click. The move leaves a null entry,
    // which the erase then drops.
    if (item->clickDepth_ > 0) retired_.push_back(std::move(*it));
    owned_.erase(it);
}

// An item that is not here gives index -1, which Delete ignores.
void TMenuItem::Remove(TMenuItem& item) { Delete(IndexOf(&item)); }

void TMenuItem::SetCaption(const std::string& v) {
    if (v == caption_) return;
    caption_ = v;
    Changed();
}

void TMenuItem::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    Changed();
    // The siblings are set to false, which skips this loop, so the calls go no deeper.
    if (v && radioItem_ && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
                sibling->SetChecked(false);
}

void TMenuItem::SetRadioItem(bool v) {
    radioItem_ = v;
    Changed();
}

void TMenuItem::SetGroupIndex(int v) {
    groupIndex_ = v;
    Changed();
}

void TMenuItem::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Changed();
}

bool TMenuItem::EffectivelyEnabled() const {
    for (const TMenuItem* m = this; m; m = m->parent_)
        if (!m->enabled_) return false;
    return true;
}

void TMenuItem::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    Changed();
}

void TMenuItem::SetHint(const std::string& v) {
    hint_ = v;
    Changed();
}

void TMenuItem::SetAccessKey(bool v) {
    accessKey_ = v;
    Changed();
}

void TMenuItem::SetShortCut(const std::string& v) {
    shortCut_ = v;
    Changed();
}

void TMenuItem::Click() {
    if (!OnClick) return;
    TNotifyEvent handler = OnClick;  // the handler may replace OnClick
    // A count rather than a flag, since a handler may click its own item again.
    ++clickDepth_;
    handler(this);
    --clickDepth_;
}

}  // namespace kx
