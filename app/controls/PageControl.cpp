/*
 * Tracks the active tab sheet, accepting only sheets whose owner is this control. Pages picks the
 * sheets out of the children by type, so other child controls are skipped.
 */
#include "PageControl.h"

namespace kx {

TTabSheet::TTabSheet(std::string name, TPageControl& owner) : TControl(std::move(name), &owner), owner_(owner) {}

std::vector<TTabSheet*> TPageControl::Pages() const {
    std::vector<TTabSheet*> pages;
    for (TControl* c : Controls())
        if (auto* page = dynamic_cast<TTabSheet*>(c)) pages.push_back(page);
    return pages;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page == active_) return;
    // Null passes this test and leaves no page active.
    if (page && &page->PageControl() != this) return;
    active_ = page;
    Changed();
}

bool TPageControl::SelectPage(TTabSheet* page) {
    if (page == active_ || !page || &page->PageControl() != this) return false;
    // Stays true without a handler, so the change then goes ahead.
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return false;
    SetActivePage(page);
    if (OnChange) OnChange(this);
    return true;
}

}  // namespace kx
