/*
 * Cuts a slot's image into start, loop and end views, then plays them out for a given number of
 * passes. The views own nothing, so the image must outlive the SlotSound. RenderSlotSound collects
 * what RenderSlotSoundTo hands out, and RenderedLength must count passes by the same rule.
 */
#include "SlotSound.h"
#include "SlotOptionRules.h"

#include <algorithm>

namespace kx {
namespace {

// [offset, offset + len) of the image, cut to what the image holds.
std::span<const std::uint8_t> Piece(std::span<const std::uint8_t> image, std::int64_t offset, std::int64_t len) {
    const auto size = static_cast<std::int64_t>(image.size());
    // An offset past the end has to be caught here, since subspan requires one within the image.
    if (len <= 0 || offset >= size) return {};
    return image.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(std::min(len, size - offset)));
}

}  // namespace

SlotSound SlotSoundOf(const SampleHeader& h, std::span<const std::uint8_t> image) {
    SlotSound s;
    s.Rate = SlotRate(h);
    // TotalLen 0 is an empty slot whatever the lengths say.
    if (h.TotalLen <= 0) return s;
    // TotalLen is positive by now, so the cast cannot turn a negative length into a huge size.
    image = image.first(std::min<std::size_t>(image.size(), static_cast<std::size_t>(h.TotalLen)));

    const std::int64_t p1 = std::max<std::int32_t>(h.Phase1Len, 0);
    const auto phase1 = Piece(image, 0, p1);
    const int mode = ModeIndexOf(h);
    if (mode == 0) {
        s.Start = phase1;
    } else if (mode == 1) {
        s.Loop = phase1;
    } else {
        const std::int64_t p2 = std::max<std::int32_t>(h.Phase2Len, 0);
        const std::int64_t p3 = std::max<std::int32_t>(h.Phase3Len, 0);
        s.Start = phase1;
        s.Loop = Piece(image, p1 + 1, p2);
        // Each + 1 steps over a mark. With phases of 100, 50 and 30 bytes, the loop starts at 101,
        // its mark is at 151 and the end part starts at 152.
        s.End = Piece(image, p1 + 1 + p2 + 1, p3);
    }
    return s;
}

std::uint64_t RenderedLength(const SlotSound& sound, int loops) {
    const std::uint64_t passes = sound.Loop.empty() ? 0 : std::uint64_t(std::max(loops, 0));
    return sound.Start.size() + passes * sound.Loop.size() + sound.End.size();
}

bool RenderSlotSoundTo(const SlotSound& sound, int loops,
                       const std::function<bool(std::span<const std::uint8_t>)>& sink) {
    const int passes = sound.Loop.empty() ? 0 : std::max(loops, 0);
    // Empty parts are never handed to sink, so a silent sound returns true without a call.
    if (!sound.Start.empty() && !sink(sound.Start)) return false;
    for (int i = 0; i < passes; ++i)
        if (!sink(sound.Loop)) return false;
    return sound.End.empty() || sink(sound.End);
}

std::vector<std::uint8_t> RenderSlotSound(const SlotSound& sound, int loops) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(RenderedLength(sound, loops)));
    RenderSlotSoundTo(sound, loops, [&out](std::span<const std::uint8_t> piece) {
        out.insert(out.end(), piece.begin(), piece.end());
        return true;
    });
    return out;
}

}  // namespace kx
