#include "Accessibility.h"

#include "ControlWidgets.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace kx {

namespace {

// A slider's value as its label shows it: the servo sliders run from +125%
// at the top to -125% at the bottom, the reverse of their positions.
class TTrackBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TTrackBarAccessible(TTrackBarWidget* w) : QAccessibleWidget(w, QAccessible::Slider), w_(w) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::fromStdString(Bar().ValueText(Bar().Position()));
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Bar().ValueOf(Bar().Position()); }
    void setCurrentValue(const QVariant& value) override { w_->setValue(Bar().PositionFor(value.toInt())); }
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

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* slider = dynamic_cast<TTrackBarWidget*>(object)) return new TTrackBarAccessible(slider);
    if (auto* gauge = dynamic_cast<TGaugeWidget*>(object)) return new TGaugeAccessible(gauge);
    if (auto* picture = dynamic_cast<TPaintBoxWidget*>(object))
        return new QAccessibleWidget(picture, QAccessible::Graphic);
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void SyncAccessibleText(const TControl& control, QWidget* widget) {
    const QString name = QString::fromStdString(control.AccessibleName());
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
    const QString description = QString::fromStdString(control.AccessibleDescription());
    if (widget->accessibleDescription() != description) widget->setAccessibleDescription(description);
}

}  // namespace kx
