/*
 * Decides whether a new phase fits, once by summing lengths and once by laying out a copy of the
 * slots with the new record in place. One formula for the room serves both budget questions.
 */
#include "ImportBudget.h"

#include "model/SlotPlacement.h"

#include <cstdint>
#include <vector>

namespace kx {

bool ImportBudgetExceeded(std::int64_t sumTotalLen, std::int64_t replacedLen, std::uint64_t newLen,
                          std::int64_t moduleMemorySize) {
    // A data chunk can announce up to 4 GiB: keep the sum exact.
    if (newLen > std::uint64_t(INT64_MAX / 2)) return true;
    // A phase exactly as long as the room still fits.
    return std::int64_t(newLen) > ImportBudgetRoom(sumTotalLen, replacedLen, moduleMemorySize);
}

std::int64_t ImportBudgetRoom(std::int64_t sumTotalLen, std::int64_t replacedLen, std::int64_t moduleMemorySize) {
    // With memory 10000, a sum of 9000 and 500 replaced, the room is 732.
    return moduleMemorySize - 768 - sumTotalLen + replacedLen;
}

bool PlacementTakes(std::span<const SampleHeader> slots, int slot, const SampleHeader& after,
                    std::int32_t blockSize, std::int64_t moduleMemorySize) {
    std::vector<SampleHeader> placed(slots.begin(), slots.end());
    // A slot number outside the list changes nothing, so the records are judged as they stand.
    if (slot >= 1 && slot <= int(placed.size())) placed[std::size_t(slot - 1)] = after;
    return FirstSlotCut(placed, blockSize, moduleMemorySize).Slot == 0;
}

}  // namespace kx
