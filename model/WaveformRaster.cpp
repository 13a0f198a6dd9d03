#include "WaveformRaster.h"

#include "ServoCurve.h"
#include "ServoLineSummary.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kx {

namespace {

// From (x0,y0) towards (x1,y1), the end point left out.
void BresenhamLine(TBitmap& bmp, int x0, int y0, int x1, int y1, TColor c) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        bmp.Set(x0, y0, c);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

class SegmentPen {
public:
    explicit SegmentPen(TBitmap& bmp) : Bmp(bmp) {}
    void SetColor(TColor c) { Color = c; }
    void MoveTo(int x, int y) { X = x, Y = y; }
    void LineTo(int x, int y) {
        BresenhamLine(Bmp, X, Y, x, y, Color);
        X = x, Y = y;
    }
    void Finish() {}
    static constexpr bool kTakesPages = false;
    void LineToPage(int, const WavePage&) {}

private:
    TBitmap& Bmp;
    TColor Color = 0;
    int X = 0, Y = 0;
};

// Collects the vertical segments that stay in the pen's column and sets
// their pixels once. A path of half-open vertical segments covers every
// pixel between its lowest and highest point except, possibly, the point
// where it ends: that one is covered only if an earlier segment crossed or
// left it. Anything else (a segment that changes column, a move, a colour
// change) first flushes the column, so the order of writes, and with it
// which colour wins, is that of the plain drawing.
class ColumnSpanPen {
public:
    explicit ColumnSpanPen(TBitmap& bmp) : Bmp(bmp) {}
    void SetColor(TColor c) {
        if (c == Color) return;
        Flush();
        Color = c;
    }
    void MoveTo(int x, int y) {
        Flush();
        X = x, Y = y;
        Restart();
    }
    void LineTo(int x, int y) {
        if (x == X) {
            if (y == Y) return;
            const bool covered = y >= Lo && y <= Hi;
            Lo = std::min(Lo, y);
            Hi = std::max(Hi, y);
            Y = y;
            EndCovered = covered;
            return;
        }
        Flush();
        BresenhamLine(Bmp, X, Y, x, y, Color);
        X = x, Y = y;
        Restart();
    }
    void Finish() { Flush(); }

    // The same as a LineTo to each of the page's points, all in column x.
    static constexpr bool kTakesPages = true;
    void LineToPage(int x, const WavePage& p) {
        LineTo(x, p.First);
        if (p.Flags & kPageOneLevel) return;
        EndCovered = p.Last >= std::min<int>(Lo, p.MinBefore) && p.Last <= std::max<int>(Hi, p.MaxBefore);
        Lo = std::min<int>(Lo, p.Min);
        Hi = std::max<int>(Hi, p.Max);
        Y = p.Last;
    }

private:
    void Restart() {
        Lo = Hi = Y;
        EndCovered = false;
    }
    void Flush() {
        if (X >= 0 && X < Bmp.Width) {
            const int lo = std::max(Lo, 0), hi = std::min(Hi, Bmp.Height - 1);
            for (int y = lo; y <= hi; ++y)
                if (y != Y || EndCovered) Bmp.Pixels[std::size_t(y) * Bmp.Width + X] = Color;
        }
        Restart();
    }

    TBitmap& Bmp;
    TColor Color = 0;
    int X = 0, Y = 0;
    int Lo = 0, Hi = 0;
    bool EndCovered = false;
};

std::array<int, 256> YOf(int height) {
    std::array<int, 256> yOf{};
    for (int v = 0; v < 256; ++v) yOf[std::size_t(v)] = WaveY(std::uint8_t(v), height);
    return yOf;
}

// The servo curve over the picture, as one line from entry to entry.
template <class Pen>
void WalkServo(Pen& pen, TBitmap& bmp, const WaveformScene& s) {
    const SampleHeader& h = s.Header;
    // Without positions there is no picture, and no servo curve over it.
    if (ImageLength(h) <= 0 || !s.ServoLines || s.ServoCurve.empty()) return;
    const std::int64_t m = std::int64_t(h.TotalLen) / 256 + 1;
    if (m <= 1) return;
    const int width = bmp.Width, height = bmp.Height;
    const std::array<int, 256> yOf = YOf(height);
    const ServoLineSummary* summary =
        Pen::kTakesPages && s.ServoSummary && height <= 256 &&
                s.ServoSummary->Describes(s.ServoCurve, m, width, height, s.SwitchFunction)
            ? s.ServoSummary
            : nullptr;
    pen.SetColor(s.Colours.Servo);
    auto mapped = [&](std::uint8_t v) { return s.SwitchFunction ? SwitchFunctionByte(v) : v; };
    int lastY = yOf[mapped(s.ServoCurve[0])];
    pen.MoveTo(0, lastY);
    if (summary) {
        for (int x = 0; x < width; ++x) {
            const WavePage& column = summary->Columns[std::size_t(x)];
            if (!(column.Flags & kPageHasPoint)) continue;
            pen.LineToPage(x, column);
            lastY = column.Last;
        }
    } else {
        // Pages past the curve's end have no entry to draw.
        const std::int64_t last = std::min<std::int64_t>(m - 1, std::int64_t(s.ServoCurve.size()) - 1);
        for (std::int64_t j = 1; j <= last; ++j) {
            const std::uint8_t v = mapped(s.ServoCurve[std::size_t(j)]);
            if (v == 0 || v == 255) continue;
            lastY = yOf[v];
            pen.LineTo(ServoColumn(j, width, m), lastY);
        }
    }
    pen.LineTo(width, lastY);
}

template <class Pen>
void Walk(Pen& pen, TBitmap& bmp, const WaveformScene& s) {
    std::fill(bmp.Pixels.begin(), bmp.Pixels.end(), s.Background);
    const SampleHeader& h = s.Header;
    const int width = bmp.Width, height = bmp.Height;
    const std::array<int, 256> yOf = YOf(height);
    const WaveformSummary* summary =
        Pen::kTakesPages && s.Summary && height <= 256 && s.Summary->Describes(s.Image, height) ? s.Summary : nullptr;

    const std::int64_t n = ImageLength(h);
    if (n > 0) {
        const double xs = double(width) / double(n);
        // Past the image as the header describes it, or past the bytes
        // actually held, nothing is drawn.
        const std::int64_t limit = std::min<std::int64_t>(n, std::int64_t(s.Image.size()));
        pen.MoveTo(0, height / 2);
        std::int64_t i = 0;
        auto column = [&](std::int64_t at) { return int(double(at) * xs); };
        auto point = [&](std::int64_t at) {
            const std::uint8_t v = s.Image[std::size_t(at)];
            if (at % kWavePageSize != 0 && v != 0x00 && v != 0xFF) pen.LineTo(column(at), yOf[v]);
        };
        // The first 00 in [from, to], or -1.
        auto firstZero = [&](std::int64_t from, std::int64_t to) -> std::int64_t {
            for (std::int64_t at = from; at <= to;) {
                if (summary && at % kWavePageSize == 0 && at + kWavePageSize - 1 <= to &&
                    !(summary->Pages[std::size_t(at / kWavePageSize)].Flags & kPageHasZero)) {
                    at += kWavePageSize;
                    continue;
                }
                if (s.Image[std::size_t(at)] == 0x00) return at;
                ++at;
            }
            return -1;
        };
        // Draws [from, to): pages on one column from the summary, the rest
        // byte by byte.
        auto draw = [&](std::int64_t from, std::int64_t to) {
            for (std::int64_t at = from; at < to;) {
                if (summary && at % kWavePageSize == 0 && at + kWavePageSize <= to) {
                    const WavePage& page = summary->Pages[std::size_t(at / kWavePageSize)];
                    const int x = column(at + 1);
                    if (x == column(at + kWavePageSize - 1)) {
                        if (page.Flags & kPageHasPoint) pen.LineToPage(x, page);
                        at += kWavePageSize;
                        continue;
                    }
                }
                point(at++);
            }
        };
        // Bytes from i on, one at least, until a 00 was taken or i reaches end.
        auto take = [&](std::int64_t end) {
            if (i >= limit) return;
            std::int64_t last = std::min(std::max(end - 1, i), limit - 1);
            if (const std::int64_t z = firstZero(i, last); z >= 0) last = z;
            draw(i, last + 1);
            i = last + 1;
        };
        auto colour = [&](TColor c) { pen.SetColor(s.OutOfUse ? s.Colours.OutOfUse : c); };

        if (h.Phase1Len >= 1) {
            colour(s.Colours.Phase1);
            take(h.Phase1Len);
        } else {
            i = 1;
        }
        if (h.ThreePhases == 1) {
            if (h.Phase2Len >= 1) {
                colour(s.Colours.Phase2);
                take(std::int64_t(h.Phase1Len) + h.Phase2Len + 1);
            } else {
                ++i;
            }
            if (h.Phase3Len >= 1) {
                colour(s.Colours.Phase3);
                take(std::int64_t(h.Phase1Len) + h.Phase2Len + h.Phase3Len + 2);
            }
        }
    }

    WalkServo(pen, bmp, s);
    pen.Finish();
}

}  // namespace

int Lightness(TColor c) {
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return (std::max({r, g, b}) + std::min({r, g, b})) / 2;
}

WavePalette WavePaletteFor(TColor window, TColor text) {
    WavePalette p;
    window &= 0xFFFFFF;
    text &= 0xFFFFFF;
    if (Lightness(window) >= 128) return p;
    p.Background = window;
    // A text colour too close to the window's would hide the trace.
    p.Phase1 = Lightness(text) - Lightness(window) >= 96 ? text : 0xFFFFFF;
    p.Phase2 = 0x8CA8FF;  // light blue for navy
    p.Phase3 = 0x6CD46C;  // light green
    // Halfway between window and trace: present, but plainly out of use.
    auto mid = [&](int shift) { return (((window >> shift) & 0xFF) + ((p.Phase1 >> shift) & 0xFF)) / 2; };
    p.OutOfUse = TColor(mid(16)) << 16 | TColor(mid(8)) << 8 | TColor(mid(0));
    p.Servo = 0xFF5A5A;
    p.Cursor = 0x4CB4FF;
    p.Arm = p.Phase1;
    return p;
}

void DrawWaveform(TBitmap& bmp, const WaveformScene& scene) {
    ColumnSpanPen pen(bmp);
    Walk(pen, bmp, scene);
}

void DrawServoLine(TBitmap& bmp, const WaveformScene& scene) {
    ColumnSpanPen pen(bmp);
    WalkServo(pen, bmp, scene);
    pen.Finish();
}

void DrawWaveformBySegments(TBitmap& bmp, const WaveformScene& scene) {
    SegmentPen pen(bmp);
    Walk(pen, bmp, scene);
}

}  // namespace kx
