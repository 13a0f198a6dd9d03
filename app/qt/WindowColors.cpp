// The desktop's colours, passed on to the form so that its pictures follow
// a dark theme.
#include "ControlWidgets.h"
#include "MainWindow.h"

namespace kx {

namespace {
TColor ColorOf(const QColor& c) { return TColor(c.red()) << 16 | TColor(c.green()) << 8 | TColor(c.blue()); }
}  // namespace

void TQtMainWindow::TellWindowColors() {
    const QPalette& p = palette();
    form_.SetWindowColors(ColorOf(p.color(QPalette::Window)), ColorOf(p.color(QPalette::WindowText)));
}

void TQtMainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange ||
        e->type() == QEvent::StyleChange)
        TellWindowColors();
}

}  // namespace kx
