// The window on a real display (Xvfb, started by layout.sh at the size and
// scale the case names), with the desktop's text size from
// KX_DESKTOP_FONT_PX: it stays on the screen, every control can be reached,
// no text is cut, and a larger window shows the layout larger.
#include "app/qt/ControlWidgets.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"

#include "QtTestMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>

namespace kx {
namespace {

void ForEachControl(TControl& c, const std::function<void(TControl&)>& fn) {
    fn(c);
    for (TControl* child : c.Controls()) ForEachControl(*child, fn);
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* px = std::getenv("KX_DESKTOP_FONT_PX")) {
            QFont font = QApplication::font();
            font.setPixelSize(std::atoi(px));
            QApplication::setFont(font);
        }
        // The screen as the program tells the form of it.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        form = std::make_unique<TMainForm>(app,
                                           TFormEnvironment{dir.path().toStdString(), screen.width(), screen.height()});
        form->OnTerminate = [](int) {};
        window = std::make_unique<TQtMainWindow>(*form);
        window->OnFirstShow = [] {};
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(200);  // the zoom follows the window's first size
    }
    QWidget* Laid() const { return window->findChild<QWidget*>(QString::fromStdString(form->Name)); }

    QTemporaryDir dir;
    TQtApplication app;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TQtMainWindow> window;
};

TEST_F(LayoutTest, EveryControlIsOnTheScreenOrReachableAndNoTextIsCut) {
    const QRect screen = window->screen()->availableGeometry();
    const QRect shown(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(screen.contains(shown)) << "window " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                        << shown.height() << " on " << screen.width() << "x" << screen.height();
    QWidget* laid = Laid();
    ASSERT_NE(laid, nullptr);
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // What the window cannot show at once, its scroll bars reach.
    const QSize view = scroll->viewport()->size();
    EXPECT_GE(scroll->horizontalScrollBar()->maximum(), laid->width() - view.width());
    EXPECT_GE(scroll->verticalScrollBar()->maximum(), laid->height() - view.height());

    // The text follows the desktop's size: the layout's 11 of 13 pixels.
    if (const char* px = std::getenv("KX_DESKTOP_FONT_PX")) {
        EXPECT_GE(QFontInfo(laid->font()).pixelSize(), std::atoi(px) * 11 / 13);
    }
    int checked = 0;
    ForEachControl(*form, [&](TControl& c) {
        QWidget* w = window->WidgetOf(c);
        if (!w || w == laid || !w->isVisibleTo(window.get())) return;
        ++checked;
        const QRect r(w->mapTo(laid, QPoint(0, 0)), w->size());
        EXPECT_TRUE(laid->rect().contains(r)) << c.Name << " lies outside the window's controls";
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(label->text()), label->width()) << c.Name << ": \"" << label->text().toStdString() << "\" is cut";
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(b->text().trimmed()) + 6, b->width()) << c.Name << " is cut";
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(b->text().trimmed()) + 18, b->width()) << c.Name << " is cut";
        } else if (auto* b = qobject_cast<QRadioButton*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(b->text().trimmed()) + 18, b->width()) << c.Name << " is cut";
        } else if (auto* g = dynamic_cast<TRadioGroupWidget*>(w)) {
            for (QRadioButton* item : g->Buttons())
                EXPECT_LE(QFontMetrics(item->font()).horizontalAdvance(item->text().trimmed()) + 18, item->width())
                    << c.Name << ": " << item->text().toStdString() << " is cut";
        }
    });
    EXPECT_GT(checked, 60);
}

// A window made larger shows the layout larger, the waveforms and the
// servo curve with it; the text grows too.
TEST_F(LayoutTest, ALargerWindowShowsTheLayoutLarger) {
    QWidget* picture = window->WidgetOf(form->A1Paint);
    const int before = picture->width();
    const int fontBefore = QFontInfo(Laid()->font()).pixelSize();
    const int bar = window->height() - window->findChild<QScrollArea*>()->height();
    window->resize(form->ClientWidth() * 3 / 2, form->ClientHeight() * 3 / 2 + bar);
    QTest::qWait(300);
    EXPECT_GE(picture->width(), std::max(before, form->A1Paint.Width() * 7 / 5))
        << "the waveform stayed " << picture->width() << " wide";
    // The text with it (a large desktop text had made it larger already).
    if (picture->width() > before) {
        EXPECT_GT(QFontInfo(Laid()->font()).pixelSize(), fontBefore);
    }
    // And back: the layout's own size at the least.
    window->resize(200, 200);
    QTest::qWait(300);
    EXPECT_GE(picture->width(), form->A1Paint.Width());
}

}  // namespace
}  // namespace kx
