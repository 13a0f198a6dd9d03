// Slot A1's servo curve: one servo byte (127 + percent) per 256-byte page of
// the slot's image, shaped by 19 slider points.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kx {

constexpr int ServoPointCount = 19;
constexpr int kServoCurveLength = 4096;  // 1 MiB of slot A1 in 256-byte pages
constexpr std::uint8_t kServoCentre = 127;
constexpr int kServoMin = -125;
constexpr int kServoMax = 125;

// Fixed length, every entry 127 at start; at() is bounds-checked by
// construction so no reader or writer can leave the array.
class TServoCurve {
public:
    TServoCurve() { Bytes.fill(kServoCentre); }
    std::span<std::uint8_t> Span() { return Bytes; }
    std::span<const std::uint8_t> Span() const { return Bytes; }
    std::uint8_t operator[](std::size_t i) const { return i < Bytes.size() ? Bytes[i] : 0; }
    int High() const { return kServoCurveLength - 1; }
    std::array<std::uint8_t, kServoCurveLength> Bytes;
};

// Entries the curve needs for a slot A1 of totalLen image bytes: one for
// every page the download touches, never fewer than kServoCurveLength, so
// that a curve (and every file holding one) of an A1 up to 1 MiB keeps the
// length it always had.
std::size_t ServoCurveEntriesFor(std::int64_t totalLen);

// Grows curve to at least entries, each new entry repeating the last one:
// the byte those pages carried while the curve did not reach them. Never
// shrinks: entries past A1's end keep what they last held.
void ExtendServoCurve(std::vector<std::uint8_t>& curve, std::size_t entries);

// The first entries of curve that a file keeps for an A1 of totalLen bytes
// (ServoCurveEntriesFor); fewer when curve is shorter.
std::span<const std::uint8_t> ServoCurveToKeep(std::span<const std::uint8_t> curve, std::int64_t totalLen);

using ServoPoints = std::array<std::uint8_t, ServoPointCount>;
using SliderPositions = std::array<int, ServoPointCount>;

// Slider position q stands for the byte 127 - q (modulo 256).
ServoPoints ServoPointsFromSliders(const SliderPositions& positions);

// Builds the curve of a slot of totalLen image bytes into dest: L = whole
// pages; with fewer than 18 pages every entry becomes 127; otherwise entries
// 0..L (within dest) are the points joined by straight lines, point j on
// entry j*(L div 18), level after the last one. Rounding halves to even.
void BuildServoCurve(std::span<std::uint8_t> dest, std::int64_t totalLen, const ServoPoints& points);

// Entries [first, last] of the curve are what BuildServoCurve makes there
// (clipped to dest and to entry L); the rest stay as they are.
void BuildServoCurveEntries(std::span<std::uint8_t> dest, std::int64_t totalLen, const ServoPoints& points,
                            std::int64_t first, std::int64_t last);

// The entries [First, Last] of a built curve that point j shapes: from the
// point before it to the one after it, to entry L for the last point.
// Empty (Last < First) when the slot is too short to place the points.
struct ServoEntryRange {
    std::int64_t First = 0, Last = -1;
    bool Empty() const { return Last < First; }
};
ServoEntryRange ServoEntriesOfPoint(std::int64_t totalLen, int j);

// Builds a curve from the points as BuildServoCurve does, but after the
// first time only the entries the points that moved shape: a slider step
// costs its two segments, not the whole of A1. It trusts that nothing else
// wrote the curve since; Forget() when something did.
class TServoCurveBuilder {
public:
    // The entries written (all of them when it built the whole curve).
    ServoEntryRange Build(std::span<std::uint8_t> dest, std::int64_t totalLen, const ServoPoints& points);
    void Forget() { built_ = false; }

private:
    bool built_ = false;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::int64_t totalLen_ = 0;
    ServoPoints points_{};
};

// The slider positions that a curve gives back, held at -125..125; an entry
// 0 or 255 (no value) or one past the curve's end takes the previous
// point's byte. nullopt when the slot is too short to place the points.
std::optional<SliderPositions> SlidersFromCurve(std::span<const std::uint8_t> curve, std::int64_t totalLen);

// Whether the sliders can be used: at least 19 whole pages.
bool ServoSlidersUsable(std::int64_t totalLen);

// A curve byte as the switch function reads it: above 127 on, else off.
std::uint8_t SwitchFunctionByte(std::uint8_t v);

// Label texts: a servo slider shows its negated position, a switch
// position its own value, both followed by "%".
std::string ServoSliderText(int position);
std::string SwitchPositionText(int position);

}  // namespace kx
