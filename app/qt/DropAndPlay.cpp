// Files dropped from the file manager; the space bar that plays a slot on
// the PC; Space and Enter held on a button; Shift+F10 for a menu.
#include "MainWindow.h"
#include "DroppedFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QTabBar>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <utility>

namespace kx {

namespace {

// How long a release of the space bar waits for the press of a key repeat.
constexpr int kReleaseSettleMs = 30;

// Sees the keys before any widget of the window does: the space bar's play
// and the held buttons need the press and the release both.
class TSpaceBarFilter : public QObject {
public:
    TSpaceBarFilter(QWidget* window, std::function<bool(QKeyEvent*)> onKey)
        : QObject(window), window_(window), onKey_(std::move(onKey)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != window_) return false;
        // The X11 platform turns the Menu key into a menu of its own at the
        // pointer; the key press below opens it at the focus, as on every
        // platform.
        if (e->type() == QEvent::ContextMenu)
            return e->spontaneous() && static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        return onKey_(static_cast<QKeyEvent*>(e));
    }

private:
    QWidget* window_;
    std::function<bool(QKeyEvent*)> onKey_;
};

}  // namespace

int TQtMainWindow::SlotAt(QWidget* w) const {
    for (; w; w = w->parentWidget())
        for (int s = 1; s <= kSlotCount; ++s)
            if (WidgetOf(*form_.SlotGroup(s)) == w) return s;
    return 0;
}

void TQtMainWindow::dragEnterEvent(QDragEnterEvent* e) { AcceptFileAsCopy(e); }

// Shift or Ctrl during the drag changes what the source proposes: it stays
// a copy.
void TQtMainWindow::dragMoveEvent(QDragMoveEvent* e) { AcceptFileAsCopy(e); }

void TQtMainWindow::dropEvent(QDropEvent* e) {
    if (!AcceptFileAsCopy(e)) return;
    const QString path = DroppedFile(e->mimeData());
    const int s = SlotAt(childAt(e->position().toPoint()));
    // The load may show dialogs: it runs once the drag has ended.
    QMetaObject::invokeMethod(
        this,
        [this, s, file = path.toStdString()] {
            if (s != 0) form_.SlotFileDropped(s, file);
            else form_.FormFileDropped(file);
        },
        Qt::QueuedConnection);
}

bool TQtMainWindow::PlayKey(QKeyEvent* e) {
    if (e->type() == QEvent::KeyPress && MenuKey(e)) return true;
    // Esc stops a transfer as its Stop button does.
    if (e->type() == QEvent::KeyPress && e->key() == Qt::Key_Escape && form_.TransferDepth > 0) {
        form_.StopTransferClick(nullptr);
        return true;
    }
    const bool space = e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier;
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                       (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!space && !enter) return false;
    if (e->type() == QEvent::KeyPress) {
        // Held down: the key's repeats, flagged or not, are the same press;
        // a release that a press follows at once was one of them.
        if (e->isAutoRepeat() || spaceHeld_) {
            if (releaseWait_) releaseWait_->stop();
            return spaceHeld_;
        }
        // A focused button is pressed by the key as by the mouse, and held
        // while the key is: a Test button plays while it is held down.
        QWidget* focus = QApplication::focusWidget();
        TControl* focused = focus ? ControlOf(focus) : nullptr;
        if (auto* b = dynamic_cast<TButton*>(focused); b && focus->isEnabled()) {
            spaceHeld_ = true;
            heldButton_ = b;
            static_cast<QPushButton*>(focus)->setDown(true);
            b->MouseDown(TMouseButton::mbLeft, {}, focus->width() / 2, focus->height() / 2);
            return true;
        }
        if (!space) return false;
        // Other controls that take the space bar keep it; a focused slot
        // panel plays its own slot; otherwise the slot under the pointer.
        if (qobject_cast<QAbstractButton*>(focus) || qobject_cast<QTabBar*>(focus)) return false;
        int s = focus ? SlotAt(focus) : 0;
        if (s == 0) {
            // Platforms that cannot say what is under the pointer (the
            // off-screen one) leave it to the enter and leave events.
            QWidget* under = QApplication::widgetAt(QCursor::pos());
            s = under ? SlotAt(under) : hoverSlot_;
        }
        if (s == 0) return false;
        spaceHeld_ = true;
        form_.PlayKeyDown(s);
        return true;
    }
    if (e->type() == QEvent::KeyRelease) {
        if (!spaceHeld_) return false;
        if (e->isAutoRepeat()) return true;
        // Some X servers send a held key's repeats as release and press
        // pairs that are not marked as such: a release counts once no press
        // has followed it within a moment.
        if (!releaseWait_) {
            releaseWait_ = new QTimer(this);
            releaseWait_->setSingleShot(true);
            releaseWait_->setInterval(kReleaseSettleMs);
            connect(releaseWait_, &QTimer::timeout, this, [this] {
                spaceHeld_ = false;
                if (TButton* b = std::exchange(heldButton_, nullptr)) ReleaseButton(*b);
                else form_.PlayKeyUp();
            });
        }
        releaseWait_->start();
        return true;
    }
    return false;
}

void TQtMainWindow::ReleaseButton(TButton& b) {
    auto* w = qobject_cast<QPushButton*>(WidgetOf(b));
    if (!w) return;
    // As a mouse release: the click first, then the release.
    w->setDown(false);
    if (w->isEnabled()) w->click();
    b.MouseUp(TMouseButton::mbLeft, {}, w->width() / 2, w->height() / 2);
    // A Test button is greyed for a moment while the stop goes out, which
    // sends the focus on; the keyboard user stays where they were.
    if (w->isEnabled() && w->isVisible() && QApplication::focusWidget() != w) w->setFocus(Qt::OtherFocusReason);
}

bool TQtMainWindow::MenuKey(QKeyEvent* e) {
    // The Menu key and Shift+F10 open the menu of the focused control (or
    // of the panel that holds it).
    const bool menuKey = e->key() == Qt::Key_Menu && e->modifiers() == Qt::NoModifier;
    if (!menuKey && (e->key() != Qt::Key_F10 || e->modifiers() != Qt::ShiftModifier)) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this) return false;
    const QPoint at = focus->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
    QCoreApplication::sendEvent(focus, &menu);
    return true;
}

void TQtMainWindow::TrackHover(QObject* watched, QEvent::Type type) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return;
    const int s = SlotAt(w);
    if (type == QEvent::Enter) hoverSlot_ = s;
    else if (type == QEvent::Leave && s != 0 && w == WidgetOf(*form_.SlotGroup(s))) hoverSlot_ = 0;
}

void TQtMainWindow::TakeDropsAndPlayKeys() {
    setAcceptDrops(true);
    qApp->installEventFilter(new TSpaceBarFilter(this, [this](QKeyEvent* e) { return PlayKey(e); }));
}

}  // namespace kx
