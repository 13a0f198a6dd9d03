// What the window shows while a slot plays on the PC: a line on the
// waveform where playback is, a marker where the servo curve is at that
// moment, and a small servo arm (or, in switch function, a lamp) with its
// percentage.
#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kx {

constexpr TColor kWaveCursor = 0x0000FF;  // blue
constexpr TColor kLampOn = 0x00C000;      // green
constexpr TColor kLampOff = 0x404040;     // dark grey
constexpr TColor kServoArm = 0x000000;

// The pixel column of image byte offset in a waveform of width pixels
// drawn from imageLength bytes, as the waveform places its bytes; -1 when
// offset lies outside the image.
int CursorColumn(std::int64_t offset, std::int64_t imageLength, int width);

// A vertical line over the whole height at column, scale pixels wide for a
// picture drawn at scale device pixels per pixel.
void DrawPlayCursor(TBitmap& bmp, int column, TColor colour = kWaveCursor, double scale = 1);

// A small square on the servo curve at column, at the height the curve
// draws servo byte v (read as a switch with switchFunction).
void DrawServoMarker(TBitmap& bmp, int column, std::uint8_t v, bool switchFunction, TColor colour = 0xFF0000,
                     double scale = 1);

// The servo arm turned to servo byte v (127 + percent; -125..125 % sweep
// 150 degrees), or in switch function a lamp, on or off. Without a
// position only the pivot (or a dark lamp) shows.
// scale as above; arm the arm's colour.
void DrawServoArm(TBitmap& bmp, std::optional<std::uint8_t> v, bool switchFunction, TColor background,
                  TColor arm = kServoArm, double scale = 1);

// "+37%", "-5%", "0%"; "on" or "off" in switch function; "" without a position.
std::string ServoNowText(std::optional<std::uint8_t> v, bool switchFunction);

}  // namespace kx
