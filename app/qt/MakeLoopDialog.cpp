/*
 * Shows a sound with its loop and lets the user set the borders, fades, dither, decay ramp and
 * normalizing, listen to the result and apply it to a slot. The work lives in one TMakeLoop that
 * the dialog and its two drawn views share by reference; the widgets hand what the user does to
 * it. Its OnChange runs Refresh, which copies the state back into the widgets with their signals
 * blocked, so that showing a value is not taken for an edit. While a preview plays, a timer
 * carries the playback position to the waveform. InstallMakeLoopDialog gives the form the function
 * that opens the dialog, one at a time.
 */
#include "MakeLoopDialog.h"
#include "DroppedFile.h"

#include "app/MainForm.h"
#include "app/MakeLoop.h"
#include "model/SlotNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <cmath>
#include <limits>

namespace kx {
namespace {

// The decay ramp's choices in the order the dialog lists them.
constexpr std::array<DecayRamp, 3> kRampChoices = {DecayRamp::Auto, DecayRamp::On, DecayRamp::Off};

}  // namespace

// The sound with its three regions, the loop's two borders, the play
// position and, during a preview, where it is heard. Mouse: drag a border
// by its line (a press elsewhere puts the play position there), wheel to
// zoom; keys: Up/Down pick the start or end border, Left/Right move it a
// sample (Shift: 10 ms, Page keys: 100 ms), + and - zoom around it.
class TLoopWaveView : public QWidget {
public:
    explicit TLoopWaveView(TMakeLoop& model, QWidget* parent) : QWidget(parent), model_(model) {
        setMinimumSize(640, 160);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The arrow, Page and zoom keys reach keyPressEvent only while the view has the focus,
        // which Tab or a click gives it.
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName("Waveform with the loop's borders");
    }

    void ZoomToSeam() { model_.ZoomToBorder(picked_); }
    // A factor of 0.5 zooms in and 2.0 zooms out. With samples 1000 to 3000 on the picture and the
    // picked border at 5000, the zoom centres on 2000.
    void ZoomAround(double factor) {
        const LoopBorders b = model_.Borders();
        const std::size_t at = picked_ == TMakeLoop::TBorder::Start ? b.Start : b.End;
        const TViewSpan v = model_.View();
        // Around the picked border while it is on the picture, else its middle.
        model_.ZoomAt(at >= v.From && at <= v.To ? double(at) : (v.From + v.To) / 2.0, factor);
    }
    TMakeLoop::TBorder PickedBorder() const { return picked_; }
    // The timer calls this on each tick, so an unchanged position returns before it costs a
    // repaint of the whole waveform.
    void SetCursor(std::optional<std::size_t> at) {
        if (at == cursor_) return;
        cursor_ = at;
        update();
    }
    std::optional<std::size_t> Cursor() const { return cursor_; }
    // The colour of the preview's cursor line.
    static QColor CursorColour() { return QColor(230, 120, 0); }

protected:
    // Later drawing covers earlier: the three regions first, then the waveform, the borders, the
    // play position and last the preview's cursor.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(250, 250, 250));
        const auto& s = model_.Sound();
        const TViewSpan v = model_.View();
        // The column loop below reads at least one sample, so an empty sound or an empty view has
        // to end here.
        if (s.empty() || v.Width() == 0) {
            p.drawText(rect(), Qt::AlignCenter, "No sound: open one, or use the slot's");
            return;
        }
        const LoopBorders b = model_.Borders();
        // Keeps the coloured regions inside the widget when a border is scrolled out. With samples
        // 1000 to 2000 shown on 500 pixels, a border at 500 lies at x = -250 and counts as 0,
        // which leaves the first region empty.
        const auto clipped = [this](double x) { return std::clamp(x, 0.0, double(width())); };
        const double xs = clipped(XOf(b.Start)), xe = clipped(XOf(b.End));
        p.fillRect(QRectF(0, 0, xs, height()), QColor(215, 230, 250));
        p.fillRect(QRectF(xs, 0, xe - xs, height()), QColor(215, 245, 215));
        p.fillRect(QRectF(xe, 0, width() - xe, height()), QColor(250, 230, 210));
        // A sample that reaches 1.0 after the gain ends 2 pixels short of the edge.
        const double mid = height() / 2.0, scale = (height() / 2.0 - 2) * model_.Gain();
        p.setPen(QColor(40, 40, 40));
        // Samples per pixel column, which may be below 1. With 6400 samples on 640 pixels it is
        // 10, and column 3 covers samples 30 to 39; with 64 samples it is 0.1, and columns 0 to 9
        // all show the first one.
        const double perColumn = double(v.Width()) / width();
        for (int x = 0; x < width(); ++x) {
            const std::size_t a = v.From + std::size_t(x * perColumn);
            if (a >= v.To) break;
            // At least one sample for each column, also when zoomed in so far that both ends round
            // down to the same one, and none past the view.
            const std::size_t e = std::min(v.To, std::max(a + 1, v.From + std::size_t((x + 1) * perColumn)));
            // The lowest and highest sample of the column give one vertical line, so a short peak
            // shows however far the view is zoomed out.
            float lo = s[a], hi = s[a];
            for (std::size_t i = a; i < e; ++i) lo = std::min(lo, s[i]), hi = std::max(hi, s[i]);
            p.drawLine(QPointF(x, mid - hi * scale), QPointF(x, mid - lo * scale));
        }
        // The positions are not clipped here: the line of a border outside the view falls outside
        // the widget instead of sticking to its edge.
        for (auto [border, at] : {std::pair{TMakeLoop::TBorder::Start, b.Start}, std::pair{TMakeLoop::TBorder::End, b.End}}) {
            p.setPen(QPen(border == picked_ ? QColor(200, 0, 0) : QColor(0, 0, 160), border == picked_ ? 2 : 1));
            p.drawLine(QPointF(XOf(at), 0), QPointF(XOf(at), height()));
        }
        p.setPen(QPen(QColor(0, 140, 0), 1, Qt::DashLine));
        p.drawLine(QPointF(XOf(model_.PlayPosition()), 0), QPointF(XOf(model_.PlayPosition()), height()));
        if (cursor_) {
            p.setPen(QPen(CursorColour(), 2));
            p.drawLine(QPointF(XOf(*cursor_), 0), QPointF(XOf(*cursor_), height()));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !model_.HasSound()) return;
        const LoopBorders b = model_.Borders();
        const double x = e->position().x();
        // The test gets pixel positions, so how near a press must be to a line is judged on the
        // screen and not in samples. The border stays picked after the release, and the keys and
        // the zoom buttons then act on it.
        if (auto border = TMakeLoop::BorderAt(x, XOf(b.Start), XOf(b.End))) {
            picked_ = *border;
            dragging_ = true;
            update();
        } else {
            model_.SetPlayPosition(SampleAt(x));
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (dragging_) model_.DragBorder(picked_, SampleAt(e->position().x()));
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (!dragging_) return;
        dragging_ = false;
        model_.NoteStep();  // the whole drag is one step
    }
    void wheelEvent(QWheelEvent* e) override {
        // A sideways wheel has no vertical part; without this return it would count as a zoom out.
        if (e->angleDelta().y() == 0) return;
        model_.ZoomAt(SampleAtExactly(e->position().x()), e->angleDelta().y() > 0 ? 0.5 : 2.0);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // 10 ms in samples: 441 at 44100 Hz, and the Page keys move ten times that, 4410. It is at
        // least 1, so that a key still moves the border at a rate below 100 Hz, and signed,
        // because the steps to the left are its negative.
        const std::ptrdiff_t ms10 = std::max(1, model_.Rate() / 100);
        switch (e->key()) {
            case Qt::Key_Up: picked_ = TMakeLoop::TBorder::Start; update(); return;
            case Qt::Key_Down: picked_ = TMakeLoop::TBorder::End; update(); return;
            case Qt::Key_Left: model_.MoveBorder(picked_, e->modifiers() & Qt::ShiftModifier ? -ms10 : -1); return;
            case Qt::Key_Right: model_.MoveBorder(picked_, e->modifiers() & Qt::ShiftModifier ? ms10 : 1); return;
            case Qt::Key_PageUp: model_.MoveBorder(picked_, -10 * ms10); return;
            case Qt::Key_PageDown: model_.MoveBorder(picked_, 10 * ms10); return;
            // The equals sign counts as plus, since on many keyboards the two share a key and plus
            // needs Shift.
            case Qt::Key_Plus: case Qt::Key_Equal: ZoomAround(0.5); return;
            case Qt::Key_Minus: ZoomAround(2.0); return;
            // Keys not used here go on to the dialog, so Esc still closes it from the waveform.
            default: QWidget::keyPressEvent(e);
        }
    }

private:
    // The pixel position of a sample, negative or beyond the width when it is out of view. Both
    // numbers become double before the subtraction: unsigned, a sample left of the view would wrap
    // to a huge value.
    double XOf(std::size_t sample) const {
        const TViewSpan v = model_.View();
        return (double(sample) - double(v.From)) * width() / std::max<double>(1.0, double(v.Width()));
    }
    // The inverse of XOf, with the fraction kept so that the wheel zooms around the very point
    // under the mouse: 100 samples on 640 pixels put x = 100 at 15.625 past the view's start.
    double SampleAtExactly(double x) const {
        const TViewSpan v = model_.View();
        return v.From + x * double(v.Width()) / std::max(1, width());
    }
    // A drag may leave the widget, so the position is held within the sound before it becomes
    // unsigned. The sound's size itself is allowed, one past the last sample, so a border can be
    // dragged to the very end.
    std::size_t SampleAt(double x) const {
        return std::size_t(std::clamp(SampleAtExactly(x), 0.0, double(model_.Sound().size())));
    }

    TMakeLoop& model_;
    // The border that the keys, the zoom buttons and a drag work on; drawn in red.
    TMakeLoop::TBorder picked_ = TMakeLoop::TBorder::Start;
    // True from a press on a border's line until the release. Other presses leave it false, so
    // their release notes no undo step.
    bool dragging_ = false;
    std::optional<std::size_t> cursor_;
};

// The samples played over the seam (red) drawn over the sound's own run
// into the loop's start (grey), at sample scale.
class TLoopSeamView : public QWidget {
public:
    explicit TLoopSeamView(TMakeLoop& model, QWidget* parent) : QWidget(parent), model_(model) {
        setMinimumSize(640, 110);
        setAccessibleName("Seam view");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const TMakeLoop::TSeamView v = model_.SeamView(48);
        // Two points are needed for a line, and the spacing below divides by their number less
        // one.
        if (v.Played.size() < 2) return;
        // Spreads the points over the full width, the first on the left edge and the last on the
        // right: 97 points on 960 pixels stand 10 apart.
        const double dx = double(width()) / double(v.Played.size() - 1);
        const double mid = height() / 2.0, scale = height() / 2.0 - 4;
        p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
        // The seam lies between two samples, so its line stands half a step before the first one
        // after it: with SeamAt 48 and a spacing of 10, at x = 475.
        p.drawLine(QPointF(v.SeamAt * dx - dx / 2, 0), QPointF(v.SeamAt * dx - dx / 2, height()));
        p.setRenderHint(QPainter::Antialiasing);
        // The played curve comes second and so covers the natural one where they agree; grey shows
        // only where they differ.
        for (auto [curve, colour] : {std::pair{&v.Natural, QColor(150, 150, 150)}, std::pair{&v.Played, QColor(200, 0, 0)}}) {
            p.setPen(QPen(colour, 1.5));
            for (std::size_t i = 1; i < curve->size(); ++i)
                p.drawLine(QPointF((i - 1) * dx, mid - (*curve)[i - 1] * scale), QPointF(i * dx, mid - (*curve)[i] * scale));
            for (std::size_t i = 0; i < curve->size(); ++i) p.drawEllipse(QPointF(i * dx, mid - (*curve)[i] * scale), 1.5, 1.5);
        }
    }

private:
    TMakeLoop& model_;
};

// Builds the widgets, connects them, and only then sets OnChange and calls Refresh, which touches
// nearly all of them. The form and the model are held by reference and not owned.
TMakeLoopDialog::TMakeLoopDialog(TMainForm& form, TMakeLoop& model, QWidget* parent)
    : QDialog(parent), form_(form), model_(model) {
    setWindowTitle(QString("Make loop \u2013 %1").arg(SlotName(model.Slot())));
    setObjectName("MakeLoopDialog");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    const auto button = [this](const char* text, const char* name = nullptr) {
        auto* b = new QPushButton(text, this);
        if (name) b->setAccessibleName(name);
        // Enter in a field takes its value; it must not also press a
        // button (and open a file dialog).
        b->setAutoDefault(false);
        return b;
    };

    // Created in the order Tab visits them: top to bottom, left to right.
    auto* top = new QHBoxLayout;
    sound_ = new QLabel(this);
    auto* open = button("&Open sound\u2026", "Open sound");
    auto* fromSlot = button("S&lot's sound", "Slot's sound");
    undo_ = button("Undo");
    redo_ = button("Redo");
    undo_->setToolTip("Ctrl+Z");
    redo_->setToolTip("Ctrl+Shift+Z");
    top->addWidget(sound_, 1);
    top->addWidget(open);
    top->addWidget(fromSlot);
    top->addWidget(undo_);
    top->addWidget(redo_);
    layout->addLayout(top);

    wave_ = new TLoopWaveView(model, this);
    layout->addWidget(wave_, 3);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setAccessibleName("Scroll the waveform");
    layout->addWidget(scroll_);
    auto* zoom = new QHBoxLayout;
    borders_ = new QLabel(this);
    auto* zoomIn = button("&Zoom in", "Zoom in");
    auto* zoomOut = button("Zoo&m out", "Zoom out");
    auto* whole = button("&Whole sound", "Whole sound");
    auto* toSeam = button("Zoom to s&eam", "Zoom to seam");
    zoom->addWidget(borders_, 1);
    for (QWidget* w : {zoomIn, zoomOut, whole, toSeam}) zoom->addWidget(w);
    layout->addLayout(zoom);

    seam_ = new TLoopSeamView(model, this);
    layout->addWidget(seam_, 2);

    auto* settings = new QFormLayout;
    settings->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    const auto spin = [this](double max, const char* name) {
        auto* b = new QDoubleSpinBox(this);
        b->setRange(0.0, max);
        b->setDecimals(1);
        b->setSuffix(" ms");
        b->setAccessibleName(name);
        return b;
    };
    // These two are not made by spin(): their decimals, suffix and range depend on the chosen
    // unit, and Refresh sets them.
    loopStart_ = new QDoubleSpinBox(this);
    loopEnd_ = new QDoubleSpinBox(this);
    for (QDoubleSpinBox* b : {loopStart_, loopEnd_}) {
        // A value is taken on Enter, on leaving the field or on a step.
        b->setKeyboardTracking(false);
        // Wide enough for the longer unit, so that the fields keep their width when the unit
        // changes.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance("0000000.00 samples") + 40);
    }
    loopStart_->setAccessibleName("Loop start");
    loopEnd_->setAccessibleName("Loop end");
    unit_ = new QComboBox(this);
    // The index is cast to TBorderUnit and back, so the items must stand in the order of its
    // values.
    unit_->addItems({"ms", "samples"});
    unit_->setAccessibleName("Border units");
    settings->addRow("Loop star&t:", loopStart_);
    settings->addRow("Loop en&d:", loopEnd_);
    settings->addRow("&Border units:", unit_);
    crossfade_ = spin(2000.0, "Crossfade");
    dither_ = new QComboBox(this);
    // The index is cast to DitherKind and back: the items must keep the order of its values.
    dither_->addItems({"none", "tpdf", "shaped"});
    dither_->setAccessibleName("Dither");
    // This and the crossfade's value are set before the signals are connected, so they note no
    // undo step.
    dither_->setCurrentIndex(int(model.Dither));
    crossfade_->setValue(model.CrossfadeMs);
    fadeIn_ = spin(60000.0, "Fade in");
    fadeOut_ = spin(60000.0, "Fade out");
    ramp_ = new QComboBox(this);
    // In this order: the rule split follows first.
    ramp_->addItems({"auto (when the loop steps by more than 1 dB)", "on", "off"});
    ramp_->setAccessibleName("Decay ramp");
    rampShown_ = new QLabel(this);
    auto* rampRow = new QHBoxLayout;
    rampRow->addWidget(ramp_);
    rampRow->addWidget(rampShown_, 1);
    normalize_ = new QCheckBox("&Normalize: the loudest sample to full scale", this);
    normalize_->setAccessibleName("Normalize");
    settings->addRow("&Crossfade (0 = off):", crossfade_);
    settings->addRow("Dit&her:", dither_);
    settings->addRow("Fade &in:", fadeIn_);
    settings->addRow("Fade o&ut:", fadeOut_);
    settings->addRow("Decay &ramp:", rampRow);
    // A row that holds a layout gets a label without a buddy; without this the label's Alt key
    // would lead nowhere.
    qobject_cast<QLabel*>(settings->labelForField(rampRow))->setBuddy(ramp_);
    settings->addRow("", normalize_);
    layout->addLayout(settings);

    auto* search = new QHBoxLayout;
    auto* find = button("&Find loop points", "Find loop points");
    previous_ = button("Pre&vious", "Previous candidate");
    next_ = button("Ne&xt", "Next candidate");
    candidate_ = new QLabel(this);
    quality_ = new QLabel(this);
    // Room for "Seam quality -0.1234", so that the buttons stay put.
    quality_->setMinimumWidth(quality_->fontMetrics().horizontalAdvance("Seam quality -0.00000"));
    // The element type is spelled out because the list mixes buttons and a label, from which no
    // common type is deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{find, previous_, next_, quality_}) search->addWidget(w);
    search->addWidget(candidate_, 1);
    layout->addLayout(search);

    auto* actions = new QHBoxLayout;
    auto* preview = button("&Preview", "Preview");
    auto* loopOnly = button("Loop onl&y", "Loop only");
    auto* stop = button("&Stop", "Stop");
    apply_ = button("&Apply", "Apply");
    auto* close = button("Close");
    actions->addWidget(preview);
    actions->addWidget(loopOnly);
    actions->addWidget(stop);
    actions->addStretch(1);
    actions->addWidget(apply_);
    actions->addWidget(close);
    // What Refresh greys while there is no sound. Opening a sound, Stop and the settings stay
    // usable; Undo, Redo, Previous and Next follow conditions of their own.
    needSound_ = {find, preview, loopOnly, apply_, whole, toSeam, zoomIn, zoomOut, scroll_, loopStart_, loopEnd_};
    layout->addLayout(actions);
    message_ = new QLabel(this);
    layout->addWidget(message_);

    connect(open, &QPushButton::clicked, this, [this] { Say(model_.ChooseFile()); });
    setAcceptDrops(true);
    connect(fromSlot, &QPushButton::clicked, this, [this] {
        Say(model_.TakeSlotSound() ? "" : std::string(SlotName(model_.Slot())) + " holds no sound");
    });
    connect(whole, &QPushButton::clicked, this, [this] { model_.ShowWhole(); });
    connect(toSeam, &QPushButton::clicked, wave_, &TLoopWaveView::ZoomToSeam);
    connect(zoomIn, &QPushButton::clicked, this, [this] { wave_->ZoomAround(0.5); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { wave_->ZoomAround(2.0); });
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) { model_.ScrollTo(std::size_t(std::max(v, 0))); });
    connect(find, &QPushButton::clicked, this, [this] { model_.FindLoopPoints(); });
    connect(previous_, &QPushButton::clicked, this, [this] { model_.StepCandidate(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { model_.StepCandidate(1); });
    connect(preview, &QPushButton::clicked, this, [this] { Say(model_.Preview()); });
    connect(loopOnly, &QPushButton::clicked, this, [this] { Say(model_.PreviewLoop()); });
    connect(stop, &QPushButton::clicked, this, [this] { model_.StopPreview(); });
    connect(apply_, &QPushButton::clicked, this, [this] {
        Say(model_.Apply() ? std::string("Applied to ") + SlotName(model_.Slot()) + " as \"3 phases loop\"" : "");
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog's own undo, apart from the main window's.
    connect(undo_, &QPushButton::clicked, this, [this] { model_.Undo(); });
    connect(redo_, &QPushButton::clicked, this, [this] { model_.Redo(); });
    for (auto [keys, redo] : {std::pair{"Ctrl+Z", false}, std::pair{"Ctrl+Shift+Z", true}, std::pair{"Ctrl+Y", true}}) {
        auto* key = new QShortcut(QKeySequence(keys), this);
        // Works only while the focus is in this dialog, so the keys undo its steps and leave the
        // main window's history alone.
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this, redo = redo] { redo ? model_.Redo() : model_.Undo(); });
    }
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    // In this and the next handlers the value is stored before the step is noted. They call
    // Refresh themselves, since assigning to a member of the model sends no change notice.
    connect(crossfade_, valueChanged, this, [this](double v) { model_.CrossfadeMs = v; model_.NoteStep(); Refresh(); });
    connect(fadeIn_, valueChanged, this, [this](double v) { model_.FadeInMs = v; model_.NoteStep(); Refresh(); });
    connect(fadeOut_, valueChanged, this, [this](double v) { model_.FadeOutMs = v; model_.NoteStep(); Refresh(); });
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(dither_, indexChanged, this, [this](int i) { model_.Dither = DitherKind(i); model_.NoteStep(); Refresh(); });
    // The index is looked up in kRampChoices and not cast, so the list's order need not be that of
    // the enum.
    connect(ramp_, indexChanged, this, [this](int i) { model_.Ramp = kRampChoices[std::size_t(i)]; model_.NoteStep(); Refresh(); });
    connect(normalize_, &QCheckBox::toggled, this, [this](bool on) { model_.Normalize = on; model_.NoteStep(); Refresh(); });
    // Notes no undo step: the unit changes how the borders are shown, not where they are.
    connect(unit_, indexChanged, this, [this](int i) { model_.Unit = TBorderUnit(i); Refresh(); });
    // The number is in the unit the field shows at that moment, milliseconds or samples.
    connect(loopStart_, valueChanged, this, [this](double v) { model_.TypeBorder(TMakeLoop::TBorder::Start, v); });
    connect(loopEnd_, valueChanged, this, [this](double v) { model_.TypeBorder(TMakeLoop::TBorder::End, v); });

    // The cursor follows the preview as the playback reports it.
    cursorTimer_ = new QTimer(this);
    cursorTimer_->setInterval(30);
    connect(cursorTimer_, &QTimer::timeout, this, &TMakeLoopDialog::FollowPreview);

    model_.OnChange = [this] { Refresh(); };
    Refresh();
}

QWidget* TMakeLoopDialog::WaveView() const { return wave_; }

void TMakeLoopDialog::dragEnterEvent(QDragEnterEvent* e) { AcceptFileAsCopy(e); }

// Shift or Ctrl during the drag changes what the source proposes: it stays
// a copy.
void TMakeLoopDialog::dragMoveEvent(QDragMoveEvent* e) { AcceptFileAsCopy(e); }

void TMakeLoopDialog::dropEvent(QDropEvent* e) {
    if (!AcceptFileAsCopy(e)) return;
    // The path is copied out now, because the drag's data need not outlive this handler, while the
    // queued call runs later. Bound to this dialog, that call is dropped if the dialog is gone by
    // then.
    const QString path = DroppedFile(e->mimeData());
    // Read once the drag has ended, so that the file manager is not held.
    QMetaObject::invokeMethod(this, [this, file = path.toStdString()] { OpenSound(file); }, Qt::QueuedConnection);
}

void TMakeLoopDialog::OpenSound(const std::string& path) { Say(model_.OpenFile(path)); }

// Brings every widget in line with the model. It runs after each change, whoever made it, so it
// must not itself set off a handler that edits the model.
void TMakeLoopDialog::Refresh() {
    const int rate = model_.Rate();
    const bool has = model_.HasSound();
    // The file's name; its folder only on hovering, so that a deep path
    // does not stretch the dialog.
    const QString name = QString::fromStdString(model_.SoundName());
    sound_->setText((name.isEmpty() ? QString("No sound") : QFileInfo(name).fileName()) +
                    QString(" (%1 Hz)").arg(rate));
    sound_->setToolTip(name);
    const LoopBorders b = model_.Borders();
    const auto ms = [rate](std::size_t n) { return QString::number(n * 1000.0 / rate, 'f', 1); };
    const TViewSpan view = model_.View();
    borders_->setText(has ? QString("Loop %1..%2 ms (samples %3..%4), showing %5..%6 ms")
                                .arg(ms(b.Start), ms(b.End))
                                .arg(b.Start)
                                .arg(b.End)
                                .arg(ms(view.From), ms(view.To))
                          : QString());
    wave_->setAccessibleDescription(has ? borders_->text() : QString());
    quality_->setText(has ? QString("Seam quality %1").arg(model_.Quality(), 0, 'f', 4) : QString());
    const auto& found = model_.Candidates();
    if (auto at = model_.CandidateIndex()) {
        const LoopCandidate& c = found[*at];
        // Counted from 1 for the user: index 0 of 5 reads "Candidate 1 of 5".
        candidate_->setText(QString("Candidate %1 of %2: score %3, level step %4 dB%5")
                                .arg(*at + 1)
                                .arg(found.size())
                                .arg(c.Score, 0, 'f', 3)
                                .arg(c.LevelStepDb, 0, 'f', 1)
                                .arg(model_.OnCandidate() ? "" : " (borders moved since)"));
    } else {
        candidate_->setText(QString());
    }
    previous_->setEnabled(model_.CanStepCandidate(-1));
    next_->setEnabled(model_.CanStepCandidate(1));
    const double rampDb = model_.RampDb();
    const auto signedDb = [](double db) { return QString::number(db, 'f', 1).prepend(db > 0 ? "+" : ""); };
    // The level's step decides; the ramp itself follows each band's.
    rampShown_->setText(!has              ? QString()
                        : rampDb != 0.0 ? QString("ramped: the loop steps by %1 dB").arg(signedDb(rampDb))
                                        : QString("no ramp"));
    normalize_->setText(QString("&Normalize: the loudest sample to full scale") +
                        (model_.Normalize && has ? QString(" (%1 dB)").arg(signedDb(model_.NormalizeDb())) : QString()));
    for (QWidget* w : needSound_) w->setEnabled(has);
    undo_->setEnabled(model_.CanUndo());
    redo_->setEnabled(model_.CanRedo());
    // The fields follow the work (an undo, a found loop) without taking
    // it as a change of their own.
    const auto show = [](auto* box, auto value) {
        // Unblocked, setValue would run the field's handler, which would note a step nobody made
        // and call Refresh again. An equal value is not set at all, which leaves the text and its
        // caret alone while the user types.
        const QSignalBlocker quiet(box);
        if (box->value() != value) box->setValue(value);
    };
    const TBorderUnit unit = model_.Unit;
    for (QDoubleSpinBox* box : {loopStart_, loopEnd_}) {
        // Changing the decimals or the range can round or clamp the old value and so signal a
        // change; blocked, that does not reach TypeBorder as if the user had typed it.
        const QSignalBlocker quiet(box);
        box->setDecimals(UnitDecimals(unit));
        box->setSuffix(unit == TBorderUnit::Ms ? " ms" : " samples");
        box->setRange(0.0, SamplesInUnit(model_.Sound().size(), unit, rate));
    }
    // Only after the new range is in place, as the box clamps to it. For a second of sound at
    // 44100 Hz, sample 22050 set under the millisecond range would be cut to 1000.
    show(loopStart_, model_.BorderValue(TMakeLoop::TBorder::Start));
    show(loopEnd_, model_.BorderValue(TMakeLoop::TBorder::End));
    show(crossfade_, model_.CrossfadeMs);
    show(fadeIn_, model_.FadeInMs);
    show(fadeOut_, model_.FadeOutMs);
    const auto choose = [](QComboBox* box, int index) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index);
    };
    choose(dither_, int(model_.Dither));
    choose(unit_, int(unit));
    // The way back from a choice to its place in the list: DecayRamp::On is index 1.
    choose(ramp_, int(std::find(kRampChoices.begin(), kRampChoices.end(), model_.Ramp) - kRampChoices.begin()));
    {
        const QSignalBlocker quiet(normalize_);
        normalize_->setChecked(model_.Normalize);
    }
    {
        const QSignalBlocker quiet(scroll_);
        // The bar counts in samples but holds an int, so larger numbers are capped instead of
        // turning negative. The range goes before the value, which the bar clamps to it.
        scroll_->setRange(0, int(std::min<std::size_t>(LastViewStart(view, model_.Sound().size()), INT_MAX)));
        scroll_->setPageStep(int(std::min<std::size_t>(std::max<std::size_t>(view.Width(), 1), INT_MAX)));
        // An arrow click moves a twentieth of the view: 100 samples when 2000 are shown, and still
        // 1 when fewer than 20 are.
        scroll_->setSingleStep(std::max(1, int(std::min<std::size_t>(view.Width() / 20, INT_MAX))));
        scroll_->setValue(int(std::min<std::size_t>(view.From, INT_MAX)));
    }
    // A running timer is left alone: starting it again would restart its interval, and frequent
    // refreshes could hold back the cursor.
    if (model_.Previewing() && !cursorTimer_->isActive()) cursorTimer_->start();
    wave_->update();
    seam_->update();
}

// Takes the position before it tests for the end, so the last tick still passes on what the model
// reports once the preview is over.
void TMakeLoopDialog::FollowPreview() {
    wave_->SetCursor(model_.PreviewCursor());
    if (!model_.Previewing()) cursorTimer_->stop();
}

std::optional<std::size_t> TMakeLoopDialog::ShownCursor() const { return wave_->Cursor(); }

void TMakeLoopDialog::reject() {
    // Esc, Close and the title bar's close: unapplied work is asked about;
    // it stays for the next opening on this slot unless applied.
    const std::string question = model_.CloseQuestion();
    if (!question.empty()) {
        TMessageBox box;
        box.Text = question;
        box.Type = TMsgDlgType::mtConfirmation;
        box.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
        box.ButtonCaptions = {"Apply", "Close without applying", "Cancel"};
        box.DefaultButton = 0;
        // The answer is the button's index in the order above. 1, closing without applying, passes
        // both tests below and reaches QDialog::reject; a negative answer counts as Cancel.
        const int answer = form_.App.ShowMessage(box);
        if (answer == 2 || answer < 0) return;
        if (answer == 0 && !model_.Apply()) return;  // refused: its message is shown, the dialog stays
    }
    QDialog::reject();
}

void TMakeLoopDialog::Say(const std::string& text) { message_->setText(QString::fromStdString(text)); }

void InstallMakeLoopDialog(TMainForm& form, QWidget* window) {
    // Shared between the calls of the function below, which has to be copyable. The QPointer turns
    // null when the dialog deletes itself, and deleting null does nothing.
    auto open = std::make_shared<QPointer<TMakeLoopDialog>>();
    form.ShowMakeLoop = [&form, window, open] {
        // The form has already replaced the model the old dialog showed.
        delete open->data();
        if (!form.MakeLoop) return;
        TMakeLoop* model = form.MakeLoop.get();
        auto* dialog = new TMakeLoopDialog(form, *model, window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Deleting a dialog does not emit finished, and one whose model has been replaced must not
        // close the new work: the pointer is only compared, not followed. With the window as
        // context, the connection ends when the window does.
        QObject::connect(dialog, &QDialog::finished, window, [&form, model] {
            if (form.MakeLoop.get() == model) form.MakeLoopClosed();
        });
        *open = dialog;
        // Returns at once: the dialog runs beside the main window, and its end is reported through
        // finished.
        dialog->show();
    };
}

}  // namespace kx
