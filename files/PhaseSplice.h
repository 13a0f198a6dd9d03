// Putting a loaded phase into a slot's stored image.
#pragma once

#include "model/SampleDesc.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kx {

// 00 and FF mark phase ends in an image: samples take 01 and FE instead.
void MapSampleBytes(std::span<std::uint8_t> samples);

struct SplicedSlot {
    SampleHeader Header;
    std::vector<std::uint8_t> Image;
};

// Replaces phase 1, 2 or 3 of the slot (header h, image as held) by the
// given file bytes, which are mapped on the way. Lengths and TotalLen are
// updated; nothing else in the header changes. Bytes kept from behind the
// replaced phase that lie past the end of image are taken as 00, and every
// mark of the resulting layout is written, so the image is well formed even
// when the old buffer was laid out for another mode.
SplicedSlot SplicePhase(const SampleHeader& h, std::span<const std::uint8_t> image, int phase,
                        std::span<const std::uint8_t> samples);

}  // namespace kx
