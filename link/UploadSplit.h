// How an uploaded slot image splits into its phases.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

struct PhaseSplit {
    std::int32_t Phase1Len = 0;
    std::int32_t Phase2Len = 0;
    std::int32_t Phase3Len = 0;
    std::uint8_t ThreePhases = 0;
    std::int32_t TotalLen = 0;
    bool operator==(const PhaseSplit&) const = default;
};

// Phase 1 runs to the first 00 or FF. After an FF, phase 2 runs to the next
// FF and phase 3 to the next 00, and the slot has three phases; otherwise
// the three-phase flag of the module's reply stays. Every count stops at the
// buffer's end.
PhaseSplit SplitPhases(std::span<const std::uint8_t> buffer, bool threePhasesFromReply);

}  // namespace kx
