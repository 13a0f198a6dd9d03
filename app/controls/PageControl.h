// Pages with tabs.
#pragma once

#include "Control.h"

#include <functional>

namespace kx {

class TPageControl;

// A page; its controls are its children.
class TTabSheet : public TControl {
public:
    TTabSheet(std::string name, TPageControl& owner);
    TPageControl& PageControl() const { return owner_; }

private:
    TPageControl& owner_;
};

// Setting ActivePage from the program fires nothing; a tab chosen by the user
// (SelectPage) asks OnChanging first, then fires OnChange.
class TPageControl : public TControl {
public:
    using TControl::TControl;

    using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

    std::vector<TTabSheet*> Pages() const;
    TTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TTabSheet* page);

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

    // The user clicked the tab of page; returns whether the page changed.
    bool SelectPage(TTabSheet* page);

private:
    TTabSheet* active_ = nullptr;
};

}  // namespace kx
