/*
 * Sets the header's flags first, then splices the phases in order, each call building on the
 * header and image the previous one returned.
 */
#include "convert/LoopSample.h"

#include "convert/ModuleWav.h"

namespace kx {

SplicedSlot ThreePhaseLoopSlot(const std::array<std::vector<std::uint8_t>, 3>& phases, int rate) {
    SplicedSlot slot;
    slot.Header.Loop = 1;
    slot.Header.ThreePhases = 1;
    slot.Header.Rate8k = rate == kRate8k ? 1 : 0;
    for (int phase = 1; phase <= 3; ++phase)
        slot = SplicePhase(slot.Header, slot.Image, phase, phases[std::size_t(phase - 1)]);
    return slot;
}

}  // namespace kx
