#include "MakeLoopDialog.h"
#include "DroppedFile.h"

#include "app/MainForm.h"
#include "app/MakeLoop.h"
#include "model/SlotNames.h"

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
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

// The sound with its three regions, the loop's two borders and the play
// position. Mouse: drag a border by its line (a press elsewhere puts the
// play position there), wheel to zoom; keys: Up/Down pick the start or end
// border, Left/Right move it a sample (Shift: 10 ms, Page keys: 100 ms).
class TLoopWaveView : public QWidget {
public:
    explicit TLoopWaveView(TMakeLoop& model, QWidget* parent) : QWidget(parent), model_(model) {
        setMinimumSize(640, 160);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName("Waveform with the loop's borders");
    }

    void ShowAll() {
        from_ = 0;
        to_ = model_.Sound().size();
        update();
    }
    void ZoomToSeam() {
        const std::size_t half = std::size_t(model_.Rate() * 0.015);
        const std::size_t at = Picked();
        from_ = at > half ? at - half : 0;
        to_ = std::min(model_.Sound().size(), at + half);
        update();
    }
    TMakeLoop::TBorder PickedBorder() const { return picked_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(250, 250, 250));
        const auto& s = model_.Sound();
        Clip();
        if (s.empty() || to_ <= from_) {
            p.drawText(rect(), Qt::AlignCenter, "No sound: open one, or use the slot's");
            return;
        }
        const LoopBorders b = model_.Borders();
        p.fillRect(QRectF(0, 0, XOf(b.Start), height()), QColor(215, 230, 250));
        p.fillRect(QRectF(XOf(b.Start), 0, XOf(b.End) - XOf(b.Start), height()), QColor(215, 245, 215));
        p.fillRect(QRectF(XOf(b.End), 0, width() - XOf(b.End), height()), QColor(250, 230, 210));
        const double mid = height() / 2.0, scale = height() / 2.0 - 2;
        p.setPen(QColor(40, 40, 40));
        const double perColumn = double(to_ - from_) / width();
        for (int x = 0; x < width(); ++x) {
            const std::size_t a = from_ + std::size_t(x * perColumn);
            const std::size_t e = std::min(to_, std::max(a + 1, from_ + std::size_t((x + 1) * perColumn)));
            float lo = s[a], hi = s[a];
            for (std::size_t i = a; i < e; ++i) lo = std::min(lo, s[i]), hi = std::max(hi, s[i]);
            p.drawLine(QPointF(x, mid - hi * scale), QPointF(x, mid - lo * scale));
        }
        for (auto [border, at] : {std::pair{TMakeLoop::TBorder::Start, b.Start}, std::pair{TMakeLoop::TBorder::End, b.End}}) {
            p.setPen(QPen(border == picked_ ? QColor(200, 0, 0) : QColor(0, 0, 160), border == picked_ ? 2 : 1));
            p.drawLine(QPointF(XOf(at), 0), QPointF(XOf(at), height()));
        }
        p.setPen(QPen(QColor(0, 140, 0), 1, Qt::DashLine));
        p.drawLine(QPointF(XOf(model_.PlayPosition()), 0), QPointF(XOf(model_.PlayPosition()), height()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !model_.HasSound()) return;
        const LoopBorders b = model_.Borders();
        const double x = e->position().x();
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
        const std::size_t at = SampleAt(e->position().x());
        const double factor = e->angleDelta().y() > 0 ? 0.5 : 2.0;
        const double span = std::max(16.0, double(to_ - from_) * factor);
        const double left = at - (at - double(from_)) * factor;
        from_ = std::size_t(std::max(0.0, left));
        to_ = std::min(model_.Sound().size(), from_ + std::size_t(span));
        update();
    }
    void keyPressEvent(QKeyEvent* e) override {
        const std::ptrdiff_t ms10 = std::max(1, model_.Rate() / 100);
        switch (e->key()) {
            case Qt::Key_Up: picked_ = TMakeLoop::TBorder::Start; update(); return;
            case Qt::Key_Down: picked_ = TMakeLoop::TBorder::End; update(); return;
            case Qt::Key_Left: model_.MoveBorder(picked_, e->modifiers() & Qt::ShiftModifier ? -ms10 : -1); return;
            case Qt::Key_Right: model_.MoveBorder(picked_, e->modifiers() & Qt::ShiftModifier ? ms10 : 1); return;
            case Qt::Key_PageUp: model_.MoveBorder(picked_, -10 * ms10); return;
            case Qt::Key_PageDown: model_.MoveBorder(picked_, 10 * ms10); return;
            default: QWidget::keyPressEvent(e);
        }
    }

private:
    std::size_t Picked() const {
        return picked_ == TMakeLoop::TBorder::Start ? model_.Borders().Start : model_.Borders().End;
    }
    void Clip() {
        const std::size_t n = model_.Sound().size();
        if (to_ > n || to_ <= from_) from_ = 0, to_ = n;
    }
    double XOf(std::size_t sample) const {
        return (double(sample) - double(from_)) * width() / std::max<double>(1.0, double(to_ - from_));
    }
    std::size_t SampleAt(double x) const {
        const double at = from_ + x * double(to_ - from_) / std::max(1, width());
        return std::size_t(std::clamp(at, 0.0, double(model_.Sound().size())));
    }

    TMakeLoop& model_;
    std::size_t from_ = 0, to_ = 0;
    TMakeLoop::TBorder picked_ = TMakeLoop::TBorder::Start;
    bool dragging_ = false;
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
        if (v.Played.size() < 2) return;
        const double dx = double(width()) / double(v.Played.size() - 1);
        const double mid = height() / 2.0, scale = height() / 2.0 - 4;
        p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
        p.drawLine(QPointF(v.SeamAt * dx - dx / 2, 0), QPointF(v.SeamAt * dx - dx / 2, height()));
        p.setRenderHint(QPainter::Antialiasing);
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

TMakeLoopDialog::TMakeLoopDialog(TMainForm& form, TMakeLoop& model, QWidget* parent)
    : QDialog(parent), form_(form), model_(model) {
    setWindowTitle(QString("Make loop \u2013 %1").arg(SlotName(model.Slot())));
    setObjectName("MakeLoopDialog");
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    sound_ = new QLabel(this);
    auto* open = new QPushButton("Open sound\u2026", this);
    auto* fromSlot = new QPushButton("Slot's sound", this);
    undo_ = new QPushButton("Undo", this);
    redo_ = new QPushButton("Redo", this);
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
    auto* zoom = new QHBoxLayout;
    auto* whole = new QPushButton("Whole sound", this);
    auto* toSeam = new QPushButton("Zoom to seam", this);
    borders_ = new QLabel(this);
    zoom->addWidget(borders_, 1);
    zoom->addWidget(whole);
    zoom->addWidget(toSeam);
    layout->addLayout(zoom);

    seam_ = new TLoopSeamView(model, this);
    layout->addWidget(seam_, 2);

    auto* settings = new QFormLayout;
    const auto spin = [this](double max) {
        auto* b = new QDoubleSpinBox(this);
        b->setRange(0.0, max);
        b->setDecimals(1);
        b->setSuffix(" ms");
        return b;
    };
    crossfade_ = spin(2000.0);
    fadeIn_ = spin(60000.0);
    fadeOut_ = spin(60000.0);
    dither_ = new QComboBox(this);
    dither_->addItems({"none", "tpdf", "shaped"});
    dither_->setCurrentIndex(int(model.Dither));
    crossfade_->setValue(model.CrossfadeMs);
    auto* typed = new QHBoxLayout;
    loopStart_ = new QSpinBox(this);
    loopEnd_ = new QSpinBox(this);
    for (QSpinBox* b : {loopStart_, loopEnd_}) {
        b->setRange(0, std::numeric_limits<int>::max());
        b->setSuffix(" samples");
        typed->addWidget(b);
    }
    loopStart_->setAccessibleName("Loop start");
    loopEnd_->setAccessibleName("Loop end");
    settings->addRow("Loop start and end:", typed);
    settings->addRow("Crossfade (0 = off):", crossfade_);
    settings->addRow("Dither:", dither_);
    settings->addRow("Fade in:", fadeIn_);
    settings->addRow("Fade out:", fadeOut_);
    layout->addLayout(settings);

    auto* actions = new QHBoxLayout;
    auto* find = new QPushButton("Find loop points", this);
    quality_ = new QLabel(this);
    auto* preview = new QPushButton("Preview", this);
    auto* loopOnly = new QPushButton("Loop only", this);
    auto* stop = new QPushButton("Stop", this);
    apply_ = new QPushButton("Apply", this);
    auto* close = new QPushButton("Close", this);
    for (QWidget* w : std::initializer_list<QWidget*>{find, quality_, preview, loopOnly, stop, apply_, close})
        actions->addWidget(w);
    // Room for "Seam quality -0.1234", so that the buttons stay put.
    quality_->setMinimumWidth(quality_->fontMetrics().horizontalAdvance("Seam quality -0.00000"));
    needSound_ = {find, preview, loopOnly, apply_, whole, toSeam};
    layout->addLayout(actions);
    message_ = new QLabel(this);
    layout->addWidget(message_);

    connect(open, &QPushButton::clicked, this, [this] { Say(model_.ChooseFile()); wave_->ShowAll(); });
    setAcceptDrops(true);
    connect(fromSlot, &QPushButton::clicked, this, [this] {
        Say(model_.TakeSlotSound() ? "" : std::string(SlotName(model_.Slot())) + " holds no sound");
        wave_->ShowAll();
    });
    connect(whole, &QPushButton::clicked, wave_, &TLoopWaveView::ShowAll);
    connect(toSeam, &QPushButton::clicked, wave_, &TLoopWaveView::ZoomToSeam);
    connect(find, &QPushButton::clicked, this, [this] { model_.FindLoopPoints(); });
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
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this, redo = redo] { redo ? model_.Redo() : model_.Undo(); });
    }
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(crossfade_, valueChanged, this, [this](double v) { model_.CrossfadeMs = v; model_.NoteStep(); Refresh(); });
    connect(fadeIn_, valueChanged, this, [this](double v) { model_.FadeInMs = v; model_.NoteStep(); Refresh(); });
    connect(fadeOut_, valueChanged, this, [this](double v) { model_.FadeOutMs = v; model_.NoteStep(); Refresh(); });
    connect(dither_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { model_.Dither = DitherKind(i); model_.NoteStep(); Refresh(); });
    for (QSpinBox* b : {loopStart_, loopEnd_})
        connect(b, &QSpinBox::editingFinished, this, [this] {
            model_.TypeBorders({std::size_t(loopStart_->value()), std::size_t(loopEnd_->value())});
        });

    model_.OnChange = [this] { Refresh(); };
    wave_->ShowAll();
    Refresh();
}

QWidget* TMakeLoopDialog::WaveView() const { return wave_; }

void TMakeLoopDialog::dragEnterEvent(QDragEnterEvent* e) { AcceptFileAsCopy(e); }

// Shift or Ctrl during the drag changes what the source proposes: it stays
// a copy.
void TMakeLoopDialog::dragMoveEvent(QDragMoveEvent* e) { AcceptFileAsCopy(e); }

void TMakeLoopDialog::dropEvent(QDropEvent* e) {
    if (!AcceptFileAsCopy(e)) return;
    const QString path = DroppedFile(e->mimeData());
    // Read once the drag has ended, so that the file manager is not held.
    QMetaObject::invokeMethod(this, [this, file = path.toStdString()] { OpenSound(file); }, Qt::QueuedConnection);
}

void TMakeLoopDialog::OpenSound(const std::string& path) {
    Say(model_.OpenFile(path));
    wave_->ShowAll();
}

void TMakeLoopDialog::Refresh() {
    const int rate = model_.Rate();
    // The file's name; its folder only on hovering, so that a deep path
    // does not stretch the dialog.
    const QString name = QString::fromStdString(model_.SoundName());
    sound_->setText((name.isEmpty() ? QString("No sound") : QFileInfo(name).fileName()) +
                    QString(" (%1 Hz)").arg(rate));
    sound_->setToolTip(name);
    const LoopBorders b = model_.Borders();
    const auto ms = [rate](std::size_t n) { return QString::number(n * 1000.0 / rate, 'f', 1); };
    borders_->setText(model_.HasSound() ? QString("Loop %1..%2 ms (samples %3..%4)")
                                              .arg(ms(b.Start), ms(b.End))
                                              .arg(b.Start)
                                              .arg(b.End)
                                        : QString());
    quality_->setText(model_.HasSound() ? QString("Seam quality %1").arg(model_.Quality(), 0, 'f', 4) : QString());
    for (QWidget* w : needSound_) w->setEnabled(model_.HasSound());
    undo_->setEnabled(model_.CanUndo());
    redo_->setEnabled(model_.CanRedo());
    // The fields follow the work (an undo, a found loop) without taking
    // it as a change of their own.
    const auto show = [](auto* box, auto value) {
        const QSignalBlocker quiet(box);
        if (box->value() != value) box->setValue(value);
    };
    show(loopStart_, int(std::min<std::size_t>(b.Start, std::numeric_limits<int>::max())));
    show(loopEnd_, int(std::min<std::size_t>(b.End, std::numeric_limits<int>::max())));
    show(crossfade_, model_.CrossfadeMs);
    show(fadeIn_, model_.FadeInMs);
    show(fadeOut_, model_.FadeOutMs);
    {
        const QSignalBlocker quiet(dither_);
        dither_->setCurrentIndex(int(model_.Dither));
    }
    wave_->update();
    seam_->update();
}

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
        const int answer = form_.App.ShowMessage(box);
        if (answer == 2 || answer < 0) return;
        if (answer == 0 && !model_.Apply()) return;  // refused: its message is shown, the dialog stays
    }
    QDialog::reject();
}

void TMakeLoopDialog::Say(const std::string& text) { message_->setText(QString::fromStdString(text)); }

void InstallMakeLoopDialog(TMainForm& form, QWidget* window) {
    auto open = std::make_shared<QPointer<TMakeLoopDialog>>();
    form.ShowMakeLoop = [&form, window, open] {
        // The form has already replaced the model the old dialog showed.
        delete open->data();
        if (!form.MakeLoop) return;
        TMakeLoop* model = form.MakeLoop.get();
        auto* dialog = new TMakeLoopDialog(form, *model, window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::finished, window, [&form, model] {
            if (form.MakeLoop.get() == model) form.MakeLoopClosed();
        });
        *open = dialog;
        dialog->show();
    };
}

}  // namespace kx
