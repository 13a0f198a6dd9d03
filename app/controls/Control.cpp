#include "Control.h"

#include <algorithm>

namespace kx {

int TagOf(const TObject* sender) {
    // A null sender also gives 0, since dynamic_cast passes null through.
    auto* c = dynamic_cast<const TComponent*>(sender);
    return c ? c->Tag : 0;
}

std::string Unpadded(const std::string& caption) {
    const auto b = caption.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return caption.substr(b, caption.find_last_not_of(' ') - b + 1);
}

TControl::TControl(std::string name, TControl* parent) : TComponent(std::move(name)), parent_(parent) {
    if (parent_) parent_->children_.push_back(this);
}

TControl::~TControl() {
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Children are not owned. Clearing their parent pointer keeps their own destructors from
    // reaching into this one's list.
    for (TControl* child : children_) child->parent_ = nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed();
}

void TControl::SetCaption(const std::string& v) {
    if (v == caption_) return;
    caption_ = v;
    Changed();
}

void TControl::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Changed();
}

bool TControl::EffectivelyEnabled() const {
    // One disabled ancestor is enough, while the control's own flag stays as it was.
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

void TControl::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    Changed();
}

void TControl::SetHint(const std::string& v) {
    if (v == hint_) return;
    hint_ = v;
    Changed();
}

void TControl::SetShowHint(bool v) {
    if (v == showHint_) return;
    showHint_ = v;
    Changed();
}

void TControl::SetFont(const TFont& v) {
    if (v == font_) return;
    font_ = v;
    Changed();
}

void TControl::SetColor(TColor v) {
    if (v == color_) return;
    color_ = v;
    Changed();
}

// Unlike the other setters this one reports even when the same menu is set again.
void TControl::SetPopupMenu(TPopupMenu* v) {
    popupMenu_ = v;
    Changed();
}

std::string TControl::AccessibleName() const {
    if (!accessibleName_.empty()) return accessibleName_;
    std::string name = Unpadded(caption_);
    if (name.empty() && parent_) return parent_->AccessibleName();
    return name;
}

void TControl::SetAccessibleName(const std::string& v) {
    if (v == accessibleName_) return;
    accessibleName_ = v;
    Changed();
}

void TControl::SetAccessibleDescription(const std::string& v) {
    if (v == accessibleDescription_) return;
    accessibleDescription_ = v;
    Changed();
}

}  // namespace kx
