/*
 * Arithmetic behind editing a loop: converting borders between samples and milliseconds, moving
 * and zooming the visible span of a waveform, and mapping a playback offset to the sample heard.
 * The functions keep no state. Those that take an existing view pass it through ClipView first, so
 * a span left over from a longer sample does no harm.
 */
#include "app/LoopEditing.h"

#include <algorithm>
#include <cmath>

namespace kx {

double SamplesInUnit(std::size_t samples, TBorderUnit unit, int rate) {
    if (unit == TBorderUnit::Samples || rate <= 0) return double(samples);
    return double(samples) * 1000.0 / rate;
}

std::size_t SamplesFromUnit(double value, TBorderUnit unit, int rate) {
    // Written as a negation so that NaN gives 0 as well.
    if (!(value > 0.0)) return 0;
    const double samples = unit == TBorderUnit::Samples || rate <= 0 ? value : value * rate / 1000.0;
    // Rounds to the nearest sample: 0.1 ms at 8000 a second is 0.8, hence 1.
    return std::size_t(std::llround(samples));
}

int UnitDecimals(TBorderUnit unit) { return unit == TBorderUnit::Ms ? 2 : 0; }

TViewSpan WholeView(std::size_t length) { return {0, length}; }

TViewSpan ClipView(TViewSpan view, std::size_t length) {
    // A span that is empty or reaches past the end is replaced by the whole, not trimmed.
    if (view.To > length || view.To <= view.From) return WholeView(length);
    return view;
}

std::size_t LastViewStart(TViewSpan view, std::size_t length) {
    view = ClipView(view, length);
    return length - view.Width();
}

TViewSpan ScrollView(TViewSpan view, std::size_t from, std::size_t length) {
    view = ClipView(view, length);
    const std::size_t width = view.Width();
    // The width is kept and the start gives way: a span of 40 in 100 asked to start at 90 becomes
    // 60 to 100.
    from = std::min(from, length - width);
    return {from, from + width};
}

TViewSpan ZoomView(TViewSpan view, double anchor, double factor, std::size_t length) {
    view = ClipView(view, length);
    if (length == 0 || !(factor > 0.0)) return view;
    // Taking the smaller of the two keeps the lower clamp limit from exceeding the upper one for
    // very short samples.
    const double narrowest = double(std::min(kNarrowestView, length));
    const double width = std::clamp(double(view.Width()) * factor, narrowest, double(length));
    anchor = std::clamp(anchor, double(view.From), double(view.To));
    // The anchor keeps its share of the picture on either side.
    const double share = view.Width() > 0 ? (anchor - double(view.From)) / double(view.Width()) : 0.5;
    const double from = std::clamp(anchor - share * width, 0.0, double(length) - width);
    const std::size_t first = std::size_t(std::llround(from));
    return ScrollView({first, first + std::size_t(std::llround(width))}, first, length);
}

TViewSpan ViewAround(std::size_t at, std::size_t half, std::size_t length) {
    at = std::min(at, length);
    // Guards the unsigned subtraction. Near an edge the span gets narrower instead of shifting: at
    // 10 with half 50 gives 0 to 60.
    const std::size_t from = at > half ? at - half : 0;
    return {from, std::min(length, at + half)};
}

std::size_t PreviewSampleAt(const TPreviewLayout& layout, std::int64_t offset) {
    const std::size_t at = std::size_t(std::max<std::int64_t>(offset, 0));
    const LoopBorders b = layout.Loop;
    const std::size_t loopLength = b.End > b.Start ? b.End - b.Start : 0;
    // A negative count loops without end, beginning at the loop's start with no lead-in.
    if (layout.Loops < 0) return loopLength ? b.Start + at % loopLength : b.Start;
    const std::size_t from = std::min(layout.From, b.Start);
    const std::size_t start = b.Start - from;
    if (at < start) return from + at;
    const std::size_t inLoops = at - start;
    const std::size_t loops = loopLength * std::size_t(layout.Loops);
    // With From 0, a loop from 100 to 200 and Loops 2, offset 250 is 150 into the loops and gives
    // sample 150; offset 320 is 20 past them and gives 220. An empty loop makes loops 0, so the
    // division is never reached.
    if (inLoops < loops) return b.Start + inLoops % loopLength;
    return b.End + (inLoops - loops);
}

}  // namespace kx
