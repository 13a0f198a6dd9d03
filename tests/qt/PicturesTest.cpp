// The pictures of the real window on any screen and theme: waveforms, the
// servo curve and the gauge drawn in the screen's own pixels (the same as
// the reference drawing at a scale of 1), in the colours of a dark palette,
// and the percentages under the sliders clear of each other.
//
// Built twice: once at the screen's plain scale and once under
// QT_SCALE_FACTOR=2 (KX_SCALE says which; the first test makes sure that
// neither runs at the other's scale unnoticed).
#include "app/qt/ControlWidgets.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"
#include "model/WaveformRaster.h"

#include "QtTestMain.h"

#include <QLabel>
#include <QTemporaryDir>

#include <cmath>

namespace kx {
namespace {

// Before the test program's QApplication is made.
const bool kScaleSet = qputenv("QT_SCALE_FACTOR", QByteArray::number(KX_SCALE));

class PicturesTest : public ::testing::Test {
protected:
    PicturesTest() {
        ::setenv("KXVAZE_PORTS", "", 1);
        app.MessageHook = [](const TMessageBox&) { return 0; };
        form = std::make_unique<TMainForm>(app, TFormEnvironment{dir.path().toStdString(), 1920, 1080});
        window = std::make_unique<TQtMainWindow>(*form);
        window->OnFirstShow = [] {};
        window->show();
        QCoreApplication::processEvents();
    }
    ~PicturesTest() override { QApplication::setPalette(QPalette()); }

    // A1: slow waves, so that lines run across many columns, with the
    // servo curve drawn over it (A1 long enough for the sliders to be used).
    void FillA1() {
        const int n = 6000;
        SampleHeader& h = form->Slots[1].Header;
        h.Phase1Len = n;
        h.TotalLen = n + 1;
        auto& d = form->SlotData[1].Edit();
        d.clear();
        for (int i = 0; i < n; ++i)
            d.push_back(std::uint8_t(128 + std::lround(110 * std::sin(i * 0.008) * std::cos(i * 0.0023))));
        d.push_back(0x00);
        for (int j = 0; j < 24; ++j) form->ServoCurve[std::size_t(j)] = std::uint8_t(40 + 7 * j);
        form->Slots[1].ServoLoaded = 1;  // the curve stays as set
        form->A1Hilf.SetChecked(true);
        form->ShowSlotOptions(1);
        form->ApplySlotOptions(1);
    }

    WaveformScene Scene() const {
        WaveformScene s;
        s.Header = form->Slots[1].Header;
        s.Image = form->SlotData[1];
        s.ServoLines = true;
        s.ServoCurve = form->ServoCurve;
        return s;
    }

    static QImage Grab(QWidget* w) {
        QCoreApplication::processEvents();
        return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static TBitmap BitmapOf(const QImage& image) {
        TBitmap b(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) b.Set(x, y, image.pixel(x, y) & 0xFFFFFFu);
        return b;
    }
    // Where two pictures differ, for the failure message.
    static std::string FirstDifference(const TBitmap& a, const TBitmap& b) {
        if (a.Width != b.Width || a.Height != b.Height)
            return std::to_string(a.Width) + "x" + std::to_string(a.Height) + " vs " + std::to_string(b.Width) + "x" +
                   std::to_string(b.Height);
        for (int y = 0; y < a.Height; ++y)
            for (int x = 0; x < a.Width; ++x)
                if (a.At(x, y) != b.At(x, y)) return "at " + std::to_string(x) + "," + std::to_string(y);
        return "";
    }
    double Dpr() const { return window->devicePixelRatioF(); }

    QTemporaryDir dir;
    TQtApplication app;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TQtMainWindow> window;
};

class KX_SUITE : public PicturesTest {};

TEST_F(KX_SUITE, RunsAtTheScaleItIsBuiltFor) {
    ASSERT_TRUE(kScaleSet);
    EXPECT_EQ(Dpr(), KX_SCALE);
}

TEST_F(KX_SUITE, WaveformAndServoCurveAreDrawnInTheScreensPixels) {
    FillA1();
    const double dpr = Dpr();
    QWidget* box = window->WidgetOf(form->A1Paint);
    const TBitmap shown = BitmapOf(Grab(box));
    ASSERT_EQ(shown.Width, int(256 * dpr));
    ASSERT_EQ(shown.Height, int(64 * dpr));

    // The reference: one segment per byte at the screen's own size.
    TBitmap reference(shown.Width, shown.Height);
    DrawWaveformBySegments(reference, Scene());
    EXPECT_EQ(shown, reference) << FirstDifference(shown, reference);
    int red = 0;
    for (TColor c : shown.Pixels) red += c == kWaveServo;
    EXPECT_GT(red, 100 * dpr) << "the servo curve is there";

    if (dpr == 1) return;
    // Not the plain picture made bigger: that has every 2x2 block of one
    // colour, a sharp one has blocks where an edge passes through.
    TBitmap plain(256, 64);
    DrawWaveformBySegments(plain, Scene());
    int mixed = 0;
    for (int y = 0; y + 1 < shown.Height; y += 2)
        for (int x = 0; x + 1 < shown.Width; x += 2) {
            const TColor c = shown.At(x, y);
            mixed += shown.At(x + 1, y) != c || shown.At(x, y + 1) != c || shown.At(x + 1, y + 1) != c;
        }
    EXPECT_GT(mixed, 200);
}

TEST_F(KX_SUITE, GaugeBarEndsOnTheScreensPixel) {
    QWidget* gauge = window->WidgetOf(form->Gauge);
    form->Gauge.SetShowText(false);
    form->Gauge.SetProgress(50);  // half of 551 pixels inside the frame
    const QImage shot = Grab(gauge);
    const double dpr = Dpr();
    const int first = int(dpr), filled = int(std::floor(0.5 * 551 * dpr));
    const int y = shot.height() / 2;
    const QRgb fore = QtColor(form->Gauge.ForeColor()).rgb(), back = QtColor(form->Gauge.BackColor()).rgb();
    EXPECT_EQ(shot.pixel(first, y), fore);
    EXPECT_EQ(shot.pixel(first + filled - 1, y), fore);
    EXPECT_EQ(shot.pixel(first + filled, y), back);
}

// In a dark theme the unchecked radio and check boxes keep an indicator
// that stands out from the window (3:1, as a control's outline should).
TEST_F(KX_SUITE, InADarkPaletteUncheckedIndicatorsStayVisible) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    auto lum = [](QColor c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double ground = lum(QColor(0x2B, 0x2B, 0x2B));
    for (TControl* c : std::initializer_list<TControl*>{&form->A8kHz, &form->AMomentary}) {
        SCOPED_TRACE(c->Name);
        const QImage shot = Grab(window->WidgetOf(*c));
        double best = 1;
        // The indicator: the square at the left end.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < std::min(shot.height(), shot.width()); ++x) {
                const double l = lum(QColor(shot.pixel(x, y)));
                best = std::max(best, (std::max(l, ground) + 0.05) / (std::min(l, ground) + 0.05));
            }
        EXPECT_GE(best, 3.0);
    }
    QApplication::setPalette(QPalette(QColor(0xEF, 0xEF, 0xEF)));
    QCoreApplication::processEvents();
}

TEST_F(KX_SUITE, ADarkPaletteGivesDarkPicturesWithAVisibleTrace) {
    FillA1();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();

    const QImage a1 = Grab(window->WidgetOf(form->A1Paint));
    const QImage b1 = Grab(window->WidgetOf(form->B1Paint));  // empty
    EXPECT_EQ(b1.pixel(3, 3) & 0xFFFFFF, 0x2B2B2Bu);
    EXPECT_EQ(a1.pixel(1, 1) & 0xFFFFFF, 0x2B2B2Bu);
    int trace = 0, curve = 0;
    for (int y = 0; y < a1.height(); ++y)
        for (int x = 0; x < a1.width(); ++x) {
            const QColor c(a1.pixel(x, y));
            trace += c.lightness() >= 200 && c.saturation() < 30;
            curve += c.red() > 200 && c.green() < 120;
        }
    EXPECT_GT(trace, 200) << "a light trace on the dark ground";
    EXPECT_GT(curve, 100) << "the servo curve stands out too";

    // Back to light: the specified colours again, pixel for pixel.
    QApplication::setPalette(QPalette(QColor(0xEF, 0xEF, 0xEF)));
    QCoreApplication::processEvents();
    const TBitmap shown = BitmapOf(Grab(window->WidgetOf(form->A1Paint)));
    TBitmap reference(shown.Width, shown.Height);
    DrawWaveformBySegments(reference, Scene());
    EXPECT_EQ(shown, reference) << FirstDifference(shown, reference);
}

// "-125%" under every slider, each drawn whole and apart from the next.
TEST_F(KX_SUITE, SliderPercentagesNeverRunTogether) {
    for (int n = 1; n <= 19; ++n) form->ServoSlider(n)->SetPosition(125);
    QCoreApplication::processEvents();
    const double dpr = Dpr();
    int lastRight = -1000;
    for (int n = 1; n <= 19; ++n) {
        SCOPED_TRACE(n);
        auto* label = qobject_cast<QLabel*>(window->WidgetOf(*form->ServoLabel(n)));
        ASSERT_EQ(label->text(), "-125%");
        const QImage shot = Grab(label);
        const int ground = QColor(shot.pixel(0, 0)).lightness();
        int left = shot.width(), right = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (std::abs(QColor(shot.pixel(x, y)).lightness() - ground) > 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << "the text is drawn";
        EXPECT_GT(left, 0) << "not cut on the left";
        EXPECT_LT(right, shot.width() - 1) << "not cut on the right";
        EXPECT_GE(right - left + 1, int(12 * dpr)) << "readable, not shrunk to nothing";
        const int x0 = int(std::lround(label->x() * dpr));
        EXPECT_GE(x0 + left - lastRight - 1, int(2 * dpr)) << "a visible gap to the label before";
        lastRight = x0 + right;
    }
}

}  // namespace
}  // namespace kx
