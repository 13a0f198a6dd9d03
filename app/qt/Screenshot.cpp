/*
 * Encodes the window to PNG in memory, then passes the bytes to the file writer and turns its
 * outcome into text.
 */
#include "Screenshot.h"

#include "files/FileWrite.h"

#include <QBuffer>
#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include <span>

namespace kx {

std::string ScreenshotRefusal(const std::string& path) {
    const WriteCheck check = CheckWrite(path);
    return check.Ok() ? std::string() : "cannot write " + path + ": " + WriteRefusal(check);
}

std::string SaveScreenshot(QWidget& window, const std::string& path) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding comes before the writer exists, so a failed picture ends here without touching
    // path.
    if (!window.grab().save(&buffer, "PNG")) return "cannot write " + path + ": the picture could not be made";
    TFileWriter out(path);
    out.Write(std::span(reinterpret_cast<const std::uint8_t*>(png.constData()), std::size_t(png.size())));
    if (out.Commit() == 0) return {};
    // A passed check means the write itself failed, so its error is told instead.
    return "cannot write " + path + ": " + (out.Check().Ok() ? WriteRefusal(out.Error()) : WriteRefusal(out.Check()));
}

}  // namespace kx
