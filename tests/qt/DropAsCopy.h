// A file manager's drag of a file that proposes a move (Shift held, or a
// drag within one disk): the target must answer copy at each stage, or the
// file manager deletes the original; a drag that offers only a move is
// refused.
#pragma once

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace kx::test {

inline void ExpectDropTakenAsCopy(QWidget* receiver, QPoint at, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, both, &mime, Qt::LeftButton, Qt::ShiftModifier);
    enter.setDropAction(Qt::MoveAction);  // as the source proposes it
    QCoreApplication::sendEvent(receiver, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "enter";
    QDragMoveEvent move(at, both, &mime, Qt::LeftButton, Qt::ShiftModifier);
    move.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(receiver, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction) << "move";
    QDropEvent drop(QPointF(at), both, &mime, Qt::LeftButton, Qt::ShiftModifier);
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(receiver, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "drop";

    QDragEnterEvent moveOnly(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted()) << "a drag that would take the file away is refused";
    QCoreApplication::processEvents();
}

}  // namespace kx::test
