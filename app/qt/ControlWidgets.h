// Widgets that show one control each where Qt has no ready match: the
// paint box, the gauge, the status bar, the mode groups, and buttons and
// group boxes that pass on the mouse.
#pragma once

#include "app/controls/Button.h"
#include "app/controls/Label.h"
#include "app/controls/Menu.h"
#include "app/controls/RadioGroup.h"
#include "app/controls/StatusBar.h"
#include "app/controls/TrackBar.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QWidget>

#include <functional>
#include <vector>

namespace kx {

QColor QtColor(TColor c);
// Captions as Qt shows them: '&' stands for itself.
QString QtCaption(const std::string& caption);
// A menu item's caption as its menu shows it: its access key marked.
QString QtMenuText(const TMenuItem& item);
// Shows a radio button checked or not; Qt's own exclusivity (which gives the
// group one Tab stop, the arrow keys and its role) would refuse to uncheck
// the checked one.
void ShowChecked(QRadioButton& button, bool checked);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

class TPaintBoxWidget : public QWidget {
public:
    TPaintBoxWidget(TPaintBox& box, QWidget* parent);
    // True while any paint box runs its paint handler: pictures it changes
    // are about to be shown anyway and must not ask for another paint.
    static bool Painting();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TPaintBox& box_;
};

class TGaugeWidget : public QWidget {
public:
    TGaugeWidget(TGauge& gauge, QWidget* parent);
    const TGauge& Control() const { return gauge_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TGauge& gauge_;
};

class TStatusBarWidget : public QWidget {
public:
    TStatusBarWidget(TStatusBar& bar, QWidget* parent);
    void Sync();
    double Zoom = 1.0;  // the window's, for the panels' widths
    QLabel* Panel(int index) const;

private:
    TStatusBar& bar_;
    std::vector<QLabel*> panels_;
};

// A slider that can leave out its thumb.
class TTrackBarWidget : public QSlider {
public:
    TTrackBarWidget(TTrackBar& bar, QWidget* parent) : QSlider(parent), bar_(bar) {}
    const TTrackBar& Control() const { return bar_; }
    void SetThumbVisible(bool v);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TTrackBar& bar_;
    bool thumb_ = true;
};

// Passes presses and releases of any mouse button to the control.
class TButtonWidget : public QPushButton {
public:
    TButtonWidget(TButton& button, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TButton& button_;
};

// A group box that opens its control's pop-up menu on a right click. A box
// without a menu passes the click on to its parent, so that a right click on
// a panel's inner parts opens the panel's menu.
class TGroupBoxWidget : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    // Returns whether a menu was shown.
    std::function<bool(const QPoint& globalPos)> OnContextMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

class TRadioGroupWidget : public TGroupBoxWidget {
public:
    TRadioGroupWidget(TRadioGroup& group, QWidget* parent);
    void Sync();
    double Zoom = 1.0;  // the window's, for the items' margins
    const std::vector<QRadioButton*>& Buttons() const { return buttons_; }

private:
    void Rebuild();
    TRadioGroup& group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace kx
