/*
 * Draws and updates the Qt widgets that stand for the program's controls, and turns Qt's colours,
 * captions and mouse input into the controls' forms and back. Each widget holds a reference to its
 * control, which must outlive it, and reads the control's state when it paints or syncs. User
 * input goes the other way, into the control's own methods. The status bar and the radio group
 * also own child widgets, which Sync matches to the control's lists and lays out at the current
 * Zoom, so Sync must run again after the control, the size or Zoom changes.
 */
#include "ControlWidgets.h"

#include "app/controls/AccessKeys.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <QStylePainter>

#include <cmath>

namespace kx {

namespace {
// A depth rather than a flag, so that a paint nested in another does not clear the state too
// early.
int g_painting = 0;

// Buttons other than right and middle, such as the side buttons, count as left.
TMouseButton MouseButtonOf(Qt::MouseButton b) {
    if (b == Qt::RightButton) return TMouseButton::mbRight;
    if (b == Qt::MiddleButton) return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
}
}  // namespace

// Red is in the high byte: 0xFF8000 gives 255, 128, 0.
QColor QtColor(TColor c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

QString QtCaption(const std::string& caption) {
    QString s = QString::fromStdString(caption);
    s.replace('&', "&&");
    return s;
}

// A caption whose item already has an access key goes out unchanged. Otherwise a mark is put
// before the byte at the found index and literal "&" signs are doubled: "Load & Play" with index 0
// becomes "&Load && Play". An index past the end adds no mark.
QString QtMenuText(const TMenuItem& item) {
    const std::string& caption = item.Caption();
    if (item.AccessKey()) return QString::fromStdString(caption);
    const std::size_t key = AccessKeyOf(item);
    std::string text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (i == key) text += '&';
        text += caption[i];
        if (caption[i] == '&') text += '&';
    }
    return QString::fromStdString(text);
}

void ShowChecked(QRadioButton& b, bool checked) {
    if (b.isChecked() == checked) return;
    if (checked) {
        b.setChecked(true);
        return;
    }
    // Exclusivity is lifted only for the one call and put back at once. The siblings are left
    // alone, so a group can end up with no button checked.
    b.setAutoExclusive(false);
    b.setChecked(false);
    b.setAutoExclusive(true);
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s;
    s.Shift = m.testFlag(Qt::ShiftModifier);
    s.Ctrl = m.testFlag(Qt::ControlModifier);
    s.Alt = m.testFlag(Qt::AltModifier);
    s.Left = b.testFlag(Qt::LeftButton);
    s.Right = b.testFlag(Qt::RightButton);
    s.Middle = b.testFlag(Qt::MiddleButton);
    return s;
}

TPaintBoxWidget::TPaintBoxWidget(TPaintBox& box, QWidget* parent) : QWidget(parent), box_(box) {
    // Qt no longer clears the background before a paint, which avoids flicker but leaves the
    // pixels to paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TPaintBoxWidget::Painting() { return g_painting > 0; }

void TPaintBoxWidget::paintEvent(QPaintEvent*) {
    ++g_painting;
    // The picture is drawn in the screen's own pixels, as large as the
    // window shows the box.
    const double zoom = box_.Width() > 0 ? double(width()) / box_.Width() : 1.0;
    // Combines screen density and window zoom. A box 100 wide shown 150 wide on a screen of ratio
    // 2 gets scale 3, so its picture is 300 pixels across.
    box_.SetScale(devicePixelRatioF() * zoom);
    box_.Paint();
    --g_painting;
    const TBitmap& canvas = box_.Canvas();
    QImage image(canvas.Width, canvas.Height, QImage::Format_RGB32);
    for (int y = 0; y < canvas.Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The canvas supplies the colour bits; the top byte is set because the RGB32 format
        // expects it to be 0xFF.
        for (int x = 0; x < canvas.Width; ++x) line[x] = 0xFF000000u | canvas.At(x, y);
    }
    QPainter p(this);
    // Crisp pixels at any scale: one picture pixel to one screen pixel when
    // the picture was drawn at the screen's scale.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (canvas.Width == box_.CanvasWidth() && canvas.Height == box_.CanvasHeight()) {
        // Dividing the zoom out leaves the screen's ratio: 3 / 1.5 = 2, so 300 picture pixels
        // cover 150 widget units. A canvas of another size than the box expects is stretched over
        // the widget instead.
        image.setDevicePixelRatio(box_.Scale() / zoom);
        p.drawImage(QPointF(0, 0), image);
    } else {
        p.drawImage(rect(), image);
    }
}

TGaugeWidget::TGaugeWidget(TGauge& gauge, QWidget* parent) : QWidget(parent), gauge_(gauge) {}

void TGaugeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    p.fillRect(r, QtColor(gauge_.BackColor()));
    int percent = gauge_.PercentDone();
    // Widened before subtracting, as the distance between two ints may not fit in an int.
    long long range = (long long)gauge_.MaxValue() - gauge_.MinValue();
    // The bar ends on the screen's own pixel, finer than the layout's on a
    // dense screen.
    const double dpr = devicePixelRatioF();
    // Length of the filled part, rounded down to a whole device pixel. Progress 50 of 0..100 over
    // 99 units at ratio 2 gives 99 device pixels, or 49.5 units. An empty or reversed range gives
    // 0 and avoids the division.
    auto fraction = [&](int length) {
        if (range <= 0) return 0.0;
        const double device = double((long long)gauge_.Progress() - gauge_.MinValue()) * length * dpr / double(range);
        return std::floor(device) / dpr;
    };
    // In floating point, to keep half units. A horizontal bar grows from the left; for the other
    // kind only the top edge moves, so it grows from the bottom.
    QRectF bar = r;
    if (gauge_.Kind() == TGaugeKind::gkHorizontalBar) bar.setWidth(fraction(r.width()));
    else bar.setTop(r.top() + r.height() - fraction(r.height()));
    p.fillRect(bar, QtColor(gauge_.ForeColor()));
    if (!gauge_.ShowText()) return;
    // The text in the fore colour over the empty part and in the back
    // colour over the bar, so that it can always be read.
    QString text = QString("%1%").arg(percent);
    p.save();
    p.setClipRect(r);
    p.setPen(QtColor(gauge_.ForeColor()));
    p.drawText(r, Qt::AlignCenter, text);
    // Replaces the first clip rather than adding to it. Both texts use the same rectangle, so the
    // letters coincide and change colour exactly at the bar's edge.
    p.setClipRect(bar);
    p.setPen(QtColor(gauge_.BackColor()));
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

TStatusBarWidget::TStatusBarWidget(TStatusBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) { Sync(); }

QLabel* TStatusBarWidget::Panel(int index) const {
    return index >= 0 && index < int(panels_.size()) ? panels_[std::size_t(index)] : nullptr;
}

void TStatusBarWidget::Sync() {
    const auto& panels = bar_.Panels();
    // Labels are added or removed at the end only, so the remaining ones keep their index and
    // pointer.
    while (panels_.size() > panels.size()) {
        delete panels_.back();
        panels_.pop_back();
    }
    while (panels_.size() < panels.size()) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Panel text that looks like markup is shown literally.
        label->setTextFormat(Qt::PlainText);
        label->setIndent(2);
        // A child created after its parent is on screen stays hidden until shown.
        label->show();
        panels_.push_back(label);
    }
    int x = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // The next panel starts after the rounded width, and the label is 2 narrower to leave a
        // gap: width 75 at zoom 1.5 takes 113, with a label of 111.
        int w = int(std::lround(panels[i].Width * Zoom));
        panels_[i]->setGeometry(x, 0, w - 2, height());
        const QString text = QString::fromStdString(panels[i].Text);
        panels_[i]->setText(text);
        // A text cut by its panel shows whole as a tool tip.
        const bool cut = panels_[i]->fontMetrics().horizontalAdvance(text) > panels_[i]->contentsRect().width() - 4;
        // The empty string clears a tip left from an earlier, longer text.
        panels_[i]->setToolTip(cut ? text : QString());
        x += w;
    }
}

void TTrackBarWidget::SetThumbVisible(bool v) {
    if (v == thumb_) return;
    thumb_ = v;
    update();
}

void TTrackBarWidget::paintEvent(QPaintEvent* e) {
    if (thumb_) {
        QSlider::paintEvent(e);
        return;
    }
    QStylePainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // Naming the parts to draw leaves the handle out; the tick marks are added only if the slider
    // has them.
    opt.subControls = QStyle::SC_SliderGroove;
    if (tickPosition() != NoTicks) opt.subControls |= QStyle::SC_SliderTickmarks;
    p.drawComplexControl(QStyle::CC_Slider, opt);
}

TButtonWidget::TButtonWidget(TButton& button, QWidget* parent) : QPushButton(parent), button_(button) {}

void TButtonWidget::mousePressEvent(QMouseEvent* e) {
    QPointF pos = e->position();
    // The control hears of the press before Qt handles it; on release the order is reversed, so a
    // click's handlers run before MouseUp.
    button_.MouseDown(MouseButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), int(pos.x()), int(pos.y()));
    QPushButton::mousePressEvent(e);
}

void TButtonWidget::mouseReleaseEvent(QMouseEvent* e) {
    QPointF pos = e->position();
    QPushButton::mouseReleaseEvent(e);
    // The released button is no longer among the buttons held, so it shows only in the first
    // argument.
    button_.MouseUp(MouseButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), int(pos.x()), int(pos.y()));
}

void TGroupBoxWidget::contextMenuEvent(QContextMenuEvent* e) {
    // From the keyboard the menu opens at the panel's top, not where the
    // pointer happens to be.
    const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(8, 16)) : e->globalPos();
    if (OnContextMenu && OnContextMenu(at)) {
        e->accept();
        return;
    }
    e->ignore();
}

void TGroupBoxWidget::paintEvent(QPaintEvent* e) {
    QGroupBox::paintEvent(e);
    if (!hasFocus()) return;
    // The style marks a focused group box only when it can be checked.
    QPainter p(this);
    QPen pen(palette().color(QPalette::Highlight), 2);
    p.setPen(pen);
    // Inset by 1 so that the pen, 2 wide, is not cut off at the widget's edge.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

TRadioGroupWidget::TRadioGroupWidget(TRadioGroup& group, QWidget* parent) : TGroupBoxWidget(parent), group_(group) {
    Rebuild();
}

// Makes the buttons only; their checks, enabling and places come from Sync.
void TRadioGroupWidget::Rebuild() {
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (std::size_t i = 0; i < group_.Items().size(); ++i) {
        auto* b = new QRadioButton(QtCaption(group_.Items()[i]), this);
        int index = int(i);
        connect(b, &QRadioButton::clicked, this, [this, index] {
            group_.ClickItem(index);
            // Qt has already checked the clicked button; syncing puts the display back to whatever
            // item the group now holds.
            Sync();
        });
        b->show();
        buttons_.push_back(b);
    }
}

void TRadioGroupWidget::Sync() {
    // Only a changed count makes new buttons; changed captions are set on the existing ones below.
    if (buttons_.size() != group_.Items().size()) Rebuild();
    int n = int(buttons_.size());
    // Items share the room under the caption and inside the frame evenly,
    // as the classic control lays them out.
    const QRect inside = contentsRect();
    auto z = [this](int v) { return int(std::lround(v * Zoom)); };
    // The bottom of a QRect is its last row inside, hence the + 1.
    int top = std::max(inside.top(), z(14)), room = std::min(inside.bottom(), height() - z(4)) - top + 1;
    for (int i = 0; i < n; ++i) {
        QRadioButton* b = buttons_[std::size_t(i)];
        // Keeps the updates below from sending signals as if the user had made them.
        QSignalBlocker block(b);
        b->setText(QtCaption(group_.Items()[std::size_t(i)]));
        // Taken from the item itself, so the doubled "&" of the shown caption is not read out.
        b->setAccessibleName(QString::fromStdString(Unpadded(group_.Items()[std::size_t(i)])));
        ShowChecked(*b, i == group_.ItemIndex());
        b->setEnabled(group_.ItemEnabled(i));
        // Multiplying before dividing spreads the remainder: room 100 for 3 items puts the rows at
        // 0, 33 and 66 below the top. A row is never lower than 14 zoomed units, so in a tight box
        // rows may overlap.
        int rowTop = top + (n > 0 ? room * i / n : 0);
        b->setGeometry(z(8), rowTop, width() - z(12), n > 0 ? std::max(room / n, z(14)) : z(14));
    }
}

}  // namespace kx
