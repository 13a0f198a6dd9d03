// The desktop's colours, passed on to the form so that its pictures follow
// a dark theme, and the indicators of radio and check boxes kept visible in
// one.
#include "ControlWidgets.h"
#include "MainWindow.h"

#include <QCheckBox>
#include <QRadioButton>

#include <algorithm>

namespace kx {

namespace {
TColor ColorOf(const QColor& c) { return TColor(c.red()) << 16 | TColor(c.green()) << 8 | TColor(c.blue()); }
}  // namespace

void TQtMainWindow::TellWindowColors() {
    const QPalette& p = palette();
    form_.SetWindowColors(ColorOf(p.color(QPalette::Window)), ColorOf(p.color(QPalette::WindowText)));
    // The style draws an unchecked indicator in the base colour with an
    // outline darker than the window: on a dark window neither shows. A
    // base well lighter than the window does (3:1 and more).
    const QColor window = p.color(QPalette::Window);
    const bool dark = window.lightness() < 128;
    const QColor base = QColor::fromHsl(std::max(window.hslHue(), 0), window.hslSaturation(),
                                        std::clamp(window.lightness() + 96, 128, 255));
    for (QAbstractButton* b : central_->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QRadioButton*>(b) && !qobject_cast<QCheckBox*>(b)) continue;
        QPalette own;  // only the base of its own, the rest follows the desktop
        if (dark) own.setColor(QPalette::Base, base);
        b->setPalette(own);
    }
}

void TQtMainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange ||
        e->type() == QEvent::StyleChange)
        TellWindowColors();
}

}  // namespace kx
