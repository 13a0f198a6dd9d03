/*
 * Empties a slot's record in place, taking the switch-control flag from the caller instead of
 * zeroing it.
 */
#include "SlotClear.h"

namespace kx {

void ClearSlotRecord(SampleDesc_T& slot, std::span<std::uint8_t> image, bool switchControl) {
    SampleHeader& h = slot.Header;
    h.Phase1Len = h.Phase2Len = h.Phase3Len = 0;
    h.TotalLen = 0;
    h.Loop = h.ThreePhases = h.Rate8k = h.Momentary = h.SwitchFunction = 0;
    h.SwitchControl = switchControl ? 1 : 0;
    slot.ServoLoaded = 0;
    slot.Phase1File.clear();
    slot.Phase2File.clear();
    slot.Phase3File.clear();
    // An empty image has no first byte to write.
    if (!image.empty()) image[0] = 0x00;
}

}  // namespace kx
