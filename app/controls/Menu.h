// Menu items, the main menu and pop-up menus.
#pragma once

#include "Control.h"

#include <memory>

namespace kx {

// A menu item with sub-items. Items that are members of a form are added
// by reference; items made at run time (the port items) are handed over and
// owned by their parent. A caption of "-" is a separator.
class TMenuItem : public TComponent {
public:
    // Adds the item to parent's sub-items when parent is given.
    explicit TMenuItem(std::string name, TMenuItem* parent = nullptr, std::string caption = {});
    ~TMenuItem() override;

    TMenuItem* Parent() const { return parent_; }
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(std::size_t(index)); }
    int IndexOf(const TMenuItem* item) const;
    int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

    void Add(TMenuItem& item);
    TMenuItem& Add(std::unique_ptr<TMenuItem> item);
    void Insert(int index, TMenuItem& item);
    TMenuItem& Insert(int index, std::unique_ptr<TMenuItem> item);
    // Takes the item out; an owned item is freed.
    void Delete(int index);
    void Remove(TMenuItem& item);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v);
    bool IsLine() const { return caption_ == "-"; }

    // Checking a radio item unchecks the other radio items of its group
    // under the same parent.
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool v);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool EffectivelyEnabled() const;
    bool Visible() const { return visible_; }
    void SetVisible(bool v);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& v);
    // Shortcut as text, e.g. "Ctrl+L"; empty for none.
    const std::string& ShortCut() const { return shortCut_; }
    void SetShortCut(const std::string& v);

    // Whether '&' in the caption marks the item's access key ("&1 demo.KXP");
    // otherwise it stands for itself.
    bool AccessKey() const { return accessKey_; }
    void SetAccessKey(bool v);
    // Whether the view may mark an access key in the captions of the items
    // below; a menu whose captions are read back (the ports) says no.
    bool ChildKeys() const { return childKeys_; }
    void SetChildKeys(bool v) { childKeys_ = v; }

    TNotifyEvent OnClick;
    // The user chose the item (or a shortcut did). The item outlives its own
    // handler even when the handler removes it (a new port scan does).
    void Click();

private:
    void Attach(TMenuItem& item, int index);
    void FreeRetired();

    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    std::vector<std::unique_ptr<TMenuItem>> owned_;
    std::vector<std::unique_ptr<TMenuItem>> retired_;  // removed while clicked
    int clickDepth_ = 0;
    std::string caption_;
    bool checked_ = false;
    bool radioItem_ = false;
    int groupIndex_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    std::string hint_;
    std::string shortCut_;
    bool accessKey_ = false;
    bool childKeys_ = true;
};

// The window's menu bar: its Items are the menus.
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(std::string name) : TComponent(name), Items(name + ".Items") {}
    TMenuItem Items;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(std::string name) : TComponent(name), Items(name + ".Items") {}
    TMenuItem Items;
};

}  // namespace kx
