// What a slot sounds like when it plays: its image cut into the part played
// once at the start, the part repeated while the slot keeps playing, and the
// part played once when it is told to stop.
#pragma once

#include "SampleDesc.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kx {

// Views into one slot image; unsigned 8-bit mono samples at Rate.
struct SlotSound {
    std::span<const std::uint8_t> Start;  // played once
    std::span<const std::uint8_t> Loop;   // repeated until stopped; may be empty
    std::span<const std::uint8_t> End;    // played once after the stop
    int Rate = kRate16k;

    bool Empty() const { return Start.empty() && Loop.empty() && End.empty(); }
};

// By the mode the slot's mode group shows (Loop + ThreePhases): "No loop"
// plays phase 1 once, "1 phase loop" repeats phase 1, "3 phases loop" plays
// phase 1, repeats phase 2, then plays phase 3. Lengths beyond the image or
// TotalLen are cut to what is there, negative ones count as 0, and the marks
// between phases are never played.
SlotSound SlotSoundOf(const SampleHeader& h, std::span<const std::uint8_t> image);

// Start, then the loop `loops` times, then End: what playing and stopping
// at the end of the loops-th pass gives.
std::vector<std::uint8_t> RenderSlotSound(const SlotSound& sound, int loops);

// The same in pieces, handed to sink in order without holding the whole
// sound; stops at the first piece sink refuses (false).
bool RenderSlotSoundTo(const SlotSound& sound, int loops,
                       const std::function<bool(std::span<const std::uint8_t>)>& sink);

// The length of RenderSlotSound's result.
std::uint64_t RenderedLength(const SlotSound& sound, int loops);

}  // namespace kx
