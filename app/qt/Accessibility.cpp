/*
 * Supplies Qt with accessible interfaces for track bars, gauges, paint boxes and menu actions. Qt
 * passes an object to the installed factory, which picks a matching interface or returns null. The
 * slider and gauge interfaces keep no values of their own: they read the control behind the widget
 * at each query. The menu interface works from an action and the menu or menu bar that holds it,
 * and checks both because either may be gone by the time of a query. Names and descriptions take a
 * separate path, pushed from the control to its widget by the sync function.
 */
#include "Accessibility.h"

#include "ControlWidgets.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace kx {

namespace {

// A slider's value as its label shows it: the servo sliders run from +125%
// at the top to -125% at the bottom, the reverse of their positions.
class TTrackBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TTrackBarAccessible(TTrackBarWidget* w) : QAccessibleWidget(w, QAccessible::Slider), w_(w) {}

    // Qt takes the result as an untyped pointer, so the cast to the value interface must come
    // first: with two base classes that part lies at another address than the object itself.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::fromStdString(Bar().ValueText(Bar().Position()));
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Bar().ValueOf(Bar().Position()); }
    // The incoming number is a shown value, not a position, so PositionFor turns it back first.
    // Setting it on the widget rather than on the control takes the same way as other changes of
    // the slider's value.
    void setCurrentValue(const QVariant& value) override { w_->setValue(Bar().PositionFor(value.toInt())); }
    // The upper bound in shown values. On a slider whose label runs against its positions this
    // belongs to the lowest position, so Max() would be wrong here.
    QVariant maximumValue() const override { return Bar().ShownMax(); }
    QVariant minimumValue() const override { return Bar().ShownMin(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    const TTrackBar& Bar() const { return w_->Control(); }
    TTrackBarWidget* w_;
};

class TGaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TGaugeAccessible(TGaugeWidget* w) : QAccessibleWidget(w, QAccessible::ProgressBar), w_(w) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        // Only "%1" is replaced; the last percent sign stays, so 42 reads "42%". The numeric value
        // below is the raw progress, within MinValue and MaxValue, not this percentage.
        if (t == QAccessible::Value) return QString("%1%").arg(w_->Control().PercentDone());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return w_->Control().Progress(); }
    void setCurrentValue(const QVariant&) override {}  // the program sets it, not the user
    QVariant maximumValue() const override { return w_->Control().MaxValue(); }
    QVariant minimumValue() const override { return w_->Control().MinValue(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    TGaugeWidget* w_;
};

// A menu item as Qt tells of it, but named without the captions' padding:
// the menus show the specified captions as they stand, and a screen reader
// would otherwise read out "File " and "  Switch Control  ".
class TMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TMenuItemAccessible(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

    bool isValid() const override { return owner_ && action_; }
    QObject* object() const override { return action_; }
    // Null until the top-level widget has a native window.
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
    // An item has at most one child, the submenu it opens; child and indexOfChild rely on this
    // count before they touch the action's menu.
    int childCount() const override { return action_ && action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && childCount() ? QAccessible::queryAccessibleInterface(action_->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && childCount() && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override {
        return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QString text(QAccessible::Text t) const override {
        if (!action_) return {};
        // The marks go first and the padding after: "&File " becomes "File " and then "File".
        if (t == QAccessible::Name) return Unmarked(action_->text()).trimmed();
        if (t == QAccessible::Accelerator) return action_->shortcut().toString(QKeySequence::NativeText);
        if (t == QAccessible::Description) return action_->statusTip();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The geometry is in the owner's coordinates, while accessibility wants the screen's. Without
    // an owner neither cast succeeds, so the rectangle stays empty and is returned before the
    // owner is used.
    QRect rect() const override {
        QRect r;
        if (auto* menu = qobject_cast<QMenu*>(owner_.data())) r = menu->actionGeometry(action_);
        else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) r = bar->actionGeometry(action_);
        return r.isEmpty() ? r : QRect(owner_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!action_ || !owner_) return s;
        // An item counts as invisible while its menu is closed, even if the action itself is set
        // visible.
        s.invisible = !owner_->isVisible() || !action_->isVisible();
        s.disabled = action_->isSeparator() || !action_->isEnabled();
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        // The highlighted action is reported as the focused one, as a menu's items are not widgets
        // and cannot hold the focus themselves.
        if (auto* menu = qobject_cast<QMenu*>(owner_.data())) s.focused = menu->activeAction() == action_;
        else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) s.focused = bar->activeAction() == action_;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        // A usable item offers exactly one action: showing its submenu if it has one, else being
        // pressed. Separators and disabled items offer none.
        if (!action_ || !action_->isEnabled() || action_->isSeparator()) return {};
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        // Tested again here, as the action may have been disabled or deleted since its names were
        // asked for.
        if (!action_ || !action_->isEnabled()) return;
        if (name == pressAction()) {
            action_->trigger();
        } else if (name == showMenuAction()) {
            if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) bar->setActiveAction(action_);
            else if (auto* menu = qobject_cast<QMenu*>(owner_.data())) menu->setActiveAction(action_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The text without its mnemonic marks: "&&" is one "&".
    static QString Unmarked(const QString& text) {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Skips a mark and lets the next character be copied unseen, so "Save && E&xit" gives
            // "Save & Exit". A lone "&" at the very end has nothing to mark and is kept.
            if (text[i] == '&' && i + 1 < text.size()) ++i;
            out += text[i];
        }
        return out;
    }

    // These turn null by themselves when the menu or the action is deleted, which is what isValid
    // and the null checks above test.
    QPointer<QWidget> owner_;
    QPointer<QAction> action_;
};

// The first menu or menu bar that holds the action becomes its owner; an action found in several
// is reported under that one only. An action held by neither gets null. The new interface passes
// to Qt, which keeps and deletes it.
QAccessibleInterface* MenuItemAccessible(QAction* action) {
    for (QObject* o : action->associatedObjects())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o)) return new TMenuItemAccessible(static_cast<QWidget*>(o), action);
    return nullptr;
}

// The class name is ignored and the object itself tested. The widget classes carry no Q_OBJECT
// macro, so qobject_cast could not tell them from their Qt bases, and dynamic_cast is used. Null
// leaves the object to Qt's other factories.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* action = qobject_cast<QAction*>(object)) return MenuItemAccessible(action);
    if (auto* slider = dynamic_cast<TTrackBarWidget*>(object)) return new TTrackBarAccessible(slider);
    if (auto* gauge = dynamic_cast<TGaugeWidget*>(object)) return new TGaugeAccessible(gauge);
    if (auto* picture = dynamic_cast<TPaintBoxWidget*>(object))
        return new QAccessibleWidget(picture, QAccessible::Graphic);
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    // The initialiser of a local static runs once, so later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void SyncAccessibleText(const TControl& control, QWidget* widget) {
    const QString name = QString::fromStdString(control.AccessibleName());
    // Qt announces a name change on each set, equal or not; comparing first keeps repeated syncs
    // from notifying the screen reader for nothing.
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
    const QString description = QString::fromStdString(control.AccessibleDescription());
    if (widget->accessibleDescription() != description) widget->setAccessibleDescription(description);
}

}  // namespace kx
