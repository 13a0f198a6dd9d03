/*
 * Paints the program's icon with QPainter at several sizes and collects them in one QIcon. Each
 * size is drawn afresh from the same shapes rather than scaled from a bitmap, so small ones keep
 * their smooth edges.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <iterator>

namespace kx {

namespace {

QPixmap Draw(int size) {
    QPixmap pm(size, size);
    // A new QPixmap starts with undefined content, and the shapes do not reach its corners.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);  // drawn on the SVG's 64 x 64 grid
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#2b3a4a"));
    p.drawRoundedRect(QRectF(4, 10, 56, 44), 6, 6);
    p.setBrush(QColor("#0c1117"));
    p.drawRoundedRect(QRectF(9, 15, 46, 26), 2, 2);
    const QPointF wave[] = {{10, 28}, {14, 28}, {16, 20}, {19, 36}, {22, 22}, {25, 33}, {28, 25}, {31, 30},
                            {34, 18}, {37, 38}, {40, 24}, {43, 31}, {46, 27}, {50, 28}, {54, 28}};
    // The pen width is scaled as well: 2 units are half a pixel at size 16.
    p.setPen(QPen(QColor("#3fd16b"), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(wave, int(std::size(wave)));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#c8d0d8"));
    for (int x : {12, 21, 30, 39}) p.drawRoundedRect(QRectF(x, 45, 6, 5), 1, 1);
    p.setBrush(QColor("#e24a4a"));
    p.drawEllipse(QPointF(52, 47.5), 3, 3);
    return pm;
}

}  // namespace

// QPixmap needs an existing QGuiApplication, so this must not run before the application object is
// made.
QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(Draw(size));
    return icon;
}

}  // namespace kx
