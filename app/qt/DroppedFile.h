// What a file manager's drag carries, for the window and the dialogs that
// take dropped sounds.
#pragma once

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

}  // namespace kx
