// Files dropped from the file manager, and the space bar that plays the
// slot under the pointer on the PC.
#include "MainWindow.h"
#include "DroppedFile.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace kx {

namespace {

// How long a release of the space bar waits for the press of a key repeat.
constexpr int kReleaseSettleMs = 30;

// Sees the space bar before any widget of the window does: a focused
// button or radio button would take it for a click.
class TSpaceBarFilter : public QObject {
public:
    TSpaceBarFilter(QWidget* window, std::function<bool(QKeyEvent*)> onKey)
        : QObject(window), window_(window), onKey_(std::move(onKey)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        return w && w->window() == window_ && onKey_(static_cast<QKeyEvent*>(e));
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
    if (e->key() != Qt::Key_Space || e->modifiers() != Qt::NoModifier) return false;
    if (e->type() == QEvent::KeyPress) {
        // Held down: the key's repeats, flagged or not, are the same press;
        // a release that a press follows at once was one of them.
        if (e->isAutoRepeat() || spaceHeld_) {
            if (releaseWait_) releaseWait_->stop();
            return spaceHeld_;
        }
        // Platforms that cannot say what is under the pointer (the
        // off-screen one) leave it to the enter and leave events.
        QWidget* under = QApplication::widgetAt(QCursor::pos());
        const int s = under ? SlotAt(under) : hoverSlot_;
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
                form_.PlayKeyUp();
            });
        }
        releaseWait_->start();
        return true;
    }
    return false;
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
