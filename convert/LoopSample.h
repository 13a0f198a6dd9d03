// The slot a split sound becomes: "3 phases loop" at the sound's rate.
#pragma once

#include "files/PhaseSplice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kx {

// Header (Loop and ThreePhases set, Rate8k from rate) and image (phase 1,
// FF, phase 2, FF, phase 3, 00), built by the phase import's own splice so
// that the marks and the mapping of 00 and FF are the module's.
SplicedSlot ThreePhaseLoopSlot(const std::array<std::vector<std::uint8_t>, 3>& phases, int rate);

}  // namespace kx
