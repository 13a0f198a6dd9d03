/*
 * Draws the play position over a waveform picture and shows the servo value there as a marker, an
 * arm or lamp, and a text. CursorColumn turns a byte offset into the column the drawing calls
 * take. Drawing goes through TBitmap::Set, which ignores pixels outside, so shapes may overlap the
 * edges.
 */
#include "PlayCursor.h"

#include "ServoCurve.h"
#include "WaveformRaster.h"
#include "WaveformSummary.h"

#include <algorithm>
#include <cmath>

namespace kx {

int CursorColumn(std::int64_t offset, std::int64_t imageLength, int width) {
    if (offset < 0 || offset >= imageLength || imageLength <= 0) return -1;
    // The waveform's own rule for the column of a byte.
    return int(double(offset) * (double(width) / double(imageLength)));
}

namespace {
// Pixels of a picture drawn at scale for n pixels of one drawn at 1.
int Scaled(double n, double scale) { return std::max(1, int(std::lround(n * scale))); }
}  // namespace

void DrawPlayCursor(TBitmap& bmp, int column, TColor colour, double scale) {
    const int w = Scaled(1, scale);
    for (int y = 0; y < bmp.Height; ++y)
        for (int dx = 0; dx < w; ++dx) bmp.Set(column + dx, y, colour);
}

void DrawServoMarker(TBitmap& bmp, int column, std::uint8_t v, bool switchFunction, TColor colour, double scale) {
    const int y = WaveY(switchFunction ? SwitchFunctionByte(v) : v, bmp.Height);
    // The marker is a square of 2r + 1 pixels a side, 5 at scale 1.
    const int r = Scaled(2, scale);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) bmp.Set(column + dx, y + dy, colour);
}

namespace {
constexpr double kPi = 3.14159265358979323846;

void Disc(TBitmap& bmp, double cx, double cy, double r, TColor c) {
    for (int y = 0; y < bmp.Height; ++y)
        for (int x = 0; x < bmp.Width; ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) bmp.Set(x, y, c);
}
}  // namespace

void DrawServoArm(TBitmap& bmp, std::optional<std::uint8_t> v, bool switchFunction, TColor background, TColor arm,
                  double scale) {
    std::fill(bmp.Pixels.begin(), bmp.Pixels.end(), background);
    const double w = bmp.Width, h = bmp.Height;
    if (switchFunction) {
        // No value shows the lamp as off.
        const bool on = v && SwitchFunctionByte(*v) > kServoCentre;
        Disc(bmp, w / 2, h / 2, std::min(w, h) / 2 - scale, on ? kLampOn : kLampOff);
        return;
    }
    // The pivot at the bottom middle; straight up is the centre position.
    const double cx = w / 2, cy = h - 3 * scale, len = std::min(w / 2, h) - 4 * scale;
    if (v) {
        const double percent = std::clamp(int(*v) - kServoCentre, kServoMin, kServoMax);
        // Full deflection, kServoMax, leans the arm 75 degrees from upright, and half of it 37.5.
        const double angle = percent / kServoMax * (75.0 * kPi / 180.0);
        const double ex = cx + len * std::sin(angle), ey = cy - len * std::cos(angle);
        // Two points per pixel of length, so that the slanted arm has no gaps.
        const int steps = int(len * 2);
        const int thick = Scaled(2, scale);
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            const double x = cx + (ex - cx) * t, y = cy + (ey - cy) * t;
            // Exactly thick pixels across: -1 and 0 for 2, -1 to 1 for 3.
            for (int d = -thick / 2; d < thick - thick / 2; ++d)
                bmp.Set(int(std::floor(x)) + d, int(std::floor(y)), arm);
        }
    }
    // Drawn last to cover the arm's foot, and drawn even when there is no value.
    Disc(bmp, cx, cy, 2.5 * scale, kWaveServo);
}

std::string ServoNowText(std::optional<std::uint8_t> v, bool switchFunction) {
    if (!v) return "";
    if (switchFunction) return SwitchFunctionByte(*v) > kServoCentre ? "on" : "off";
    const int percent = std::clamp(int(*v) - kServoCentre, kServoMin, kServoMax);
    // Negative numbers bring their own sign and zero gets none, as in "+40%", "-40%" and "0%".
    return (percent > 0 ? "+" : "") + std::to_string(percent) + "%";
}

}  // namespace kx
