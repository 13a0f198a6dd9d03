/*
 * Builds a modal form from the model's settings and runs it until it closes. Each edit gathers the
 * whole form into a fresh settings value for the model, whose answer is shown below the fields.
 * Play leaves the dialog open, while closing it ends in the model's Apply or Cancel.
 */
#include "ServoFromSoundView.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace kx {

void ShowServoFromSoundDialog(TServoFromSoundDialog& model, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName("ServoFromSoundDialog");
    dialog.setWindowTitle("Servo from sound");
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    const ServoFromSoundSettings& s = model.Settings();
    // The range is set before the value because a spin box clamps what it is given: a setting
    // below kServoPercentMin shows as that minimum.
    auto percent = [&](const char* name, int value) {
        auto* box = new QSpinBox;
        box->setObjectName(name);
        box->setRange(kServoPercentMin, kServoPercentMax);
        box->setSuffix(" %");
        box->setValue(value);
        return box;
    };
    // One decimal is kept, so a setting of 12.34 shows as 12.3. The model keeps 12.34 until some
    // field is edited, when 12.3 is sent along with the rest.
    auto real = [&](const char* name, double lo, double hi, double value, const char* suffix) {
        auto* box = new QDoubleSpinBox;
        box->setObjectName(name);
        box->setRange(lo, hi);
        box->setDecimals(1);
        box->setSuffix(suffix);
        box->setValue(value);
        return box;
    };
    QSpinBox* low = percent("low", s.LowPercent);
    QSpinBox* high = percent("high", s.HighPercent);
    QDoubleSpinBox* bandLow = real("bandLow", kBandHzMin, 20000, s.BandLowHz, " Hz");
    QDoubleSpinBox* bandHigh = real("bandHigh", kBandHzMin, 20000, s.BandHighHz, " Hz");
    QDoubleSpinBox* span = real("span", kSpanDbMin, kSpanDbMax, s.SpanDb, " dB");
    QDoubleSpinBox* threshold = real("threshold", kThresholdDbMin, 0, s.ThresholdDb, " dB");
    QDoubleSpinBox* attack = real("attack", 0, kEnvelopeMsMax, s.AttackMs, " ms");
    QDoubleSpinBox* release = real("release", 0, kEnvelopeMsMax, s.ReleaseMs, " ms");
    QDoubleSpinBox* lag = real("lag", 0, kLagMsMax, s.LagMs, " ms");
    lag->setToolTip("How late the servo follows what it is sent; the curve runs that much ahead (0 for an ideal servo)");
    auto* hissGate = new QCheckBox("Hiss gate (hiss over the band closes the jaw)");
    hissGate->setObjectName("hissGate");
    hissGate->setChecked(s.HissGate);
    auto* invert = new QCheckBox("Invert");
    invert->setObjectName("invert");
    invert->setChecked(s.Invert);
    form->addRow("Lowest position:", low);
    form->addRow("Highest position:", high);
    form->addRow("Voice band from:", bandLow);
    form->addRow("to:", bandHigh);
    form->addRow("Span below the loud pages:", span);
    form->addRow("Threshold:", threshold);
    form->addRow("Attack:", attack);
    form->addRow("Release:", release);
    form->addRow("Servo lag:", lag);
    form->addRow("", hissGate);
    form->addRow("", invert);
    auto* problem = new QLabel;
    problem->setObjectName("problem");
    layout->addWidget(problem);

    auto* buttons = new QDialogButtonBox;
    QPushButton* play = buttons->addButton(QString::fromStdString(model.PlayCaption()), QDialogButtonBox::ActionRole);
    play->setObjectName("play");
    // Push buttons in a dialog are auto-default, so Enter could start a play; with this off, Enter
    // is left to Apply, the box's accept button.
    play->setAutoDefault(false);
    QPushButton* apply = buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
    apply->setObjectName("apply");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancel");
    layout->addWidget(buttons);

    // Starts from default settings and fills them from the widgets, so a setting added without a
    // line here would fall back to its default on the first edit. The widget pointers are copied,
    // while the model is held by reference and must outlive the dialog.
    auto changed = [=, &model] {
        ServoFromSoundSettings n;
        n.LowPercent = low->value();
        n.HighPercent = high->value();
        n.BandLowHz = bandLow->value();
        n.BandHighHz = bandHigh->value();
        n.SpanDb = span->value();
        n.ThresholdDb = threshold->value();
        n.AttackMs = attack->value();
        n.ReleaseMs = release->value();
        n.LagMs = lag->value();
        n.HissGate = hissGate->isChecked();
        n.Invert = invert->isChecked();
        problem->setText(QString::fromStdString(model.Change(n)));
    };
    // Connected only after the fields hold their first values, so filling the form does not call
    // Change.
    for (QSpinBox* b : {low, high}) QObject::connect(b, &QSpinBox::valueChanged, &dialog, changed);
    for (QDoubleSpinBox* b : {bandLow, bandHigh, span, threshold, attack, release, lag})
        QObject::connect(b, &QDoubleSpinBox::valueChanged, &dialog, changed);
    for (QCheckBox* b : {hissGate, invert}) QObject::connect(b, &QCheckBox::toggled, &dialog, changed);
    QObject::connect(play, &QPushButton::clicked, &dialog, [&model, play] {
        model.PlayClick();
        play->setText(QString::fromStdString(model.PlayCaption()));
    });
    // The caption follows a play that ends by itself.
    QTimer captions;
    QObject::connect(&captions, &QTimer::timeout, &dialog,
                     [&model, play] { play->setText(QString::fromStdString(model.PlayCaption())); });
    // The caption is asked for ten times a second while exec runs the event loop, so it trails the
    // end of a play by about 100 ms.
    captions.start(100);
    // The model applies first, then the dialog closes, so exec returns with the settings already
    // handed over.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        model.Apply();
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.exec();
    // Cancel, Escape and the window's close button all end exec without Apply, so the model is
    // cancelled here in one place; one already closed is left alone.
    if (!model.Closed()) model.Cancel();
}

}  // namespace kx
