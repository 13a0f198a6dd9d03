// The loop editor's arithmetic, apart from the dialog: borders in ms or in
// samples, the stretch of the sound the picture shows (zoom and scroll),
// and where in the sound a preview is heard.
#pragma once

#include "convert/LoopSearch.h"

#include <cstddef>
#include <cstdint>

namespace kx {

// The unit borders are typed and shown in.
enum class TBorderUnit { Ms, Samples };

double SamplesInUnit(std::size_t samples, TBorderUnit unit, int rate);
// The nearest sample to a typed value; 0 for a negative one.
std::size_t SamplesFromUnit(double value, TBorderUnit unit, int rate);
// Decimals worth typing in the unit: a sample is under 0.1 ms at the
// module's rates.
int UnitDecimals(TBorderUnit unit);

// Samples [From, To) of a sound shown across the picture.
struct TViewSpan {
    std::size_t From = 0;
    std::size_t To = 0;
    std::size_t Width() const { return To - From; }
    bool operator==(const TViewSpan&) const = default;
};

// The narrowest stretch a zoom shows: a few samples still tell the seam.
inline constexpr std::size_t kNarrowestView = 16;

TViewSpan WholeView(std::size_t length);
// Widened or narrowed by factor (< 1 zooms in) around anchor, which stays
// where it was on the picture; within the sound and at least
// kNarrowestView wide (or the whole sound when shorter).
TViewSpan ZoomView(TViewSpan view, double anchor, double factor, std::size_t length);
// The same width from `from` on, moved back inside the sound.
TViewSpan ScrollView(TViewSpan view, std::size_t from, std::size_t length);
// half samples either side of at, inside the sound.
TViewSpan ViewAround(std::size_t at, std::size_t half, std::size_t length);
// A view kept valid for a sound of length (after an undo, a new sound).
TViewSpan ClipView(TViewSpan view, std::size_t length);
// The furthest a scroll can start: what a scroll bar's range ends at.
std::size_t LastViewStart(TViewSpan view, std::size_t length);

// How a preview lays the sound out: from sample From to the loop, the
// loop Loops times, then the rest; Loops < 0 for the loop alone round and
// round (its bytes alone are played).
struct TPreviewLayout {
    std::size_t From = 0;
    LoopBorders Loop;
    int Loops = 0;
};
// The sample of the sound that byte `offset` of what the preview plays
// comes from.
std::size_t PreviewSampleAt(const TPreviewLayout& layout, std::int64_t offset);

}  // namespace kx
