// What clearing a slot does to its record and image.
#pragma once

#include "SampleDesc.h"

#include <cstdint>
#include <span>

namespace kx {

// Empties the sound and options of a record; Available, Changed, the
// signature, StartPage, Reserved and the picture stay. The image gets its
// end byte in front and keeps its size.
void ClearSlotRecord(SampleDesc_T& slot, std::span<std::uint8_t> image, bool switchControl);

}  // namespace kx
