// What a file manager's drag carries, for the window and the dialogs that
// take dropped sounds.
#pragma once

#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QUrl>

namespace kx {

// The first local file of a drag, or "".
inline QString DroppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

// Takes a drag or drop of a file as a copy, whatever the source proposed:
// a file manager that is answered "move" deletes the user's original. A
// drag that offers no copy is refused. True when taken.
inline bool AcceptFileAsCopy(QDropEvent* e) {
    if (DroppedFile(e->mimeData()).isEmpty() || !(e->possibleActions() & Qt::CopyAction)) {
        e->ignore();
        return false;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    return true;
}

}  // namespace kx
