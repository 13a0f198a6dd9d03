// The base of the control layer: components with a name and a Tag, controls
// with a parent, a place and a caption. The behaviour of the program is
// written against these objects; a view (or a test) watches them through
// OnViewChange and forwards the user's actions to their events.
#pragma once

#include "model/Bitmap.h"

#include <functional>
#include <string>
#include <vector>

namespace kx {

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The modifier keys and mouse buttons held during an input event.
struct TShiftState {
    bool Shift = false;
    bool Alt = false;
    bool Ctrl = false;
    bool Left = false;
    bool Right = false;
    bool Middle = false;
    bool operator==(const TShiftState&) const = default;
};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
// Key is a virtual-key code; a handler that sets it to 0 swallows the key.
using TKeyEvent = std::function<void(TObject* Sender, unsigned short& Key, TShiftState Shift)>;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// What a view must refresh: the component's own properties, the list of its
// children (items added or removed), or its picture.
enum class TChange { Property, Children, Picture };

// Colours the layout names; clDefault leaves the toolkit's own.
constexpr TColor clDefault = 0xFF000000u;
constexpr TColor clBlack = 0x000000;
constexpr TColor clNavy = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = 0xF0F0F0;
constexpr TColor clBtnText = 0x000000;

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 12;  // pixels
    TColor Color = clDefault;
    bool Bold = false;
    bool operator==(const TFont&) const = default;
};

// The role a screen reader is told where the widget's own would be wrong or
// missing: a painted picture, a painted bar.
enum class TAccessibleRole { Widget, Image, ProgressBar };

// A caption without the spaces that pad it on screen.
std::string Unpadded(const std::string& caption);

class TComponent : public TObject {
public:
    explicit TComponent(std::string name) : Name(std::move(name)) {}

    std::string Name;
    int Tag = 0;

    // Set by the view; called after every change it has to show.
    std::function<void(TComponent&, TChange)> OnViewChange;

protected:
    void Changed(TChange what = TChange::Property) {
        if (OnViewChange) OnViewChange(*this, what);
    }
};

// Tag of a sender, 0 when the sender is not a component.
int TagOf(const TObject* sender);

class TPopupMenu;

class TControl : public TComponent {
public:
    // The control adds itself to parent's children (parent may be null for
    // a form).
    TControl(std::string name, TControl* parent);
    ~TControl() override;

    TControl* Parent() const { return parent_; }
    const std::vector<TControl*>& Controls() const { return children_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    void SetBounds(int left, int top, int width, int height);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    // Enabled and every parent enabled: what the user can reach.
    bool EffectivelyEnabled() const;

    bool Visible() const { return visible_; }
    void SetVisible(bool v);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& v);
    // Whether the hint also shows as a tool tip (it always goes to the
    // status bar).
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);

    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* v);

    // Asks the view to paint the control again.
    void Invalidate() { Changed(TChange::Picture); }

    // What a screen reader says of the control: the name given, else the
    // caption unpadded, else (a picture, a bar, a slider without a caption)
    // its parent's.
    std::string AccessibleName() const;
    void SetAccessibleName(const std::string& v);
    const std::string& AccessibleDescription() const { return accessibleDescription_; }
    void SetAccessibleDescription(const std::string& v);
    virtual TAccessibleRole AccessibleRole() const { return TAccessibleRole::Widget; }

private:
    TControl* parent_;
    std::vector<TControl*> children_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::string caption_;
    bool enabled_ = true;
    bool visible_ = true;
    std::string hint_;
    bool showHint_ = true;
    TFont font_;
    TColor color_ = clDefault;
    TPopupMenu* popupMenu_ = nullptr;
    std::string accessibleName_;
    std::string accessibleDescription_;
};

}  // namespace kx
