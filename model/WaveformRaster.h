// The waveform picture of a slot: its stored bytes as one polyline across a
// small bitmap, coloured by phase, with slot A1's servo curve over it.
#pragma once

#include "Bitmap.h"
#include "SampleDesc.h"
#include "ServoLineSummary.h"
#include "WaveformSummary.h"

#include <cstdint>
#include <span>

namespace kx {

constexpr TColor kWavePhase1 = 0x000000;  // black
constexpr TColor kWavePhase2 = 0x000080;  // navy
constexpr TColor kWavePhase3 = 0x008000;  // green
constexpr TColor kWaveOutOfUse = 0xC0C0C0;  // silver
constexpr TColor kWaveServo = 0xFF0000;   // red

// The colours of a waveform picture and what is drawn over it.
struct WavePalette {
    TColor Background = 0xF0F0F0;
    TColor Phase1 = kWavePhase1;
    TColor Phase2 = kWavePhase2;
    TColor Phase3 = kWavePhase3;
    TColor OutOfUse = kWaveOutOfUse;
    TColor Servo = kWaveServo;
    TColor Cursor = 0x0000FF;  // blue
    TColor Arm = 0x000000;
    bool operator==(const WavePalette&) const = default;
};

// HSL lightness, 0..255, as toolkits measure it.
int Lightness(TColor c);

// The colours for a window of these colours: the fixed ones on a light
// window; on a dark one (lightness below 128) the window's own background
// and text colour, and light tones of the fixed colours that stand out
// from it.
WavePalette WavePaletteFor(TColor window, TColor text);

struct WaveformScene {
    SampleHeader Header;
    std::span<const std::uint8_t> Image;  // the slot's stored bytes
    TColor Background = 0xF0F0F0;
    WavePalette Colours;          // the line colours; Background above
    bool OutOfUse = false;        // A2/B2 not available: all in silver
    bool ServoLines = false;      // slot A1 with "Lines" under Memory Control
    bool SwitchFunction = false;  // curve read as a switch
    std::span<const std::uint8_t> ServoCurve;
    // The image's summary, used when it describes Image at the bitmap's
    // height: pages on one pixel column are then drawn from it.
    const WaveformSummary* Summary = nullptr;
    // The servo line's summary, used when it describes ServoCurve in this
    // bitmap (RefreshServoLine): the line is then drawn column by column.
    const ServoLineSummary* ServoSummary = nullptr;
};

// Fills the bitmap with the background and draws the scene. Each pixel
// column's vertical span is set once, however many bytes fall on it; the
// pixels are exactly those of DrawWaveformBySegments.
void DrawWaveform(TBitmap& bmp, const WaveformScene& scene);

// Only the servo line of the scene, over what bmp holds: over the picture
// of the same scene without it, the pixels of DrawWaveform.
void DrawServoLine(TBitmap& bmp, const WaveformScene& scene);

// The plain drawing: one Bresenham segment per drawn byte, each segment
// leaving out its end point, as a canvas's LineTo does. The reference for
// DrawWaveform; slow for big slots.
void DrawWaveformBySegments(TBitmap& bmp, const WaveformScene& scene);

}  // namespace kx
