// Whether a phase loaded from a file fits the module's memory. Two rules,
// both to be met: the room the import keeps (768 bytes beside the records'
// TotalLen, measured before the file is read) and the download's
// placement (model/SlotPlacement.h), which must still send every slot with
// data whole once the phase is in, so that a load the import takes is one
// the gauge and the download take too.
#pragma once

#include "model/SampleDesc.h"

#include <cstdint>
#include <span>

namespace kx {

struct ImportBudgetFigures {
    std::int64_t SumTotalLen = 0;     // TotalLen over the five slots
    std::int64_t ReplacedLen = 0;     // current length of the phase replaced
    std::int64_t ModuleMemorySize = 0;
};

// 768 + the five TotalLen - the length of the phase being replaced + the new
// length must not exceed the module's memory.
bool ImportBudgetExceeded(std::int64_t sumTotalLen, std::int64_t replacedLen, std::uint64_t newLen,
                          std::int64_t moduleMemorySize);
// The longest new phase that the same budget takes (may be negative).
std::int64_t ImportBudgetRoom(std::int64_t sumTotalLen, std::int64_t replacedLen, std::int64_t moduleMemorySize);

// Whether the download, with slot `slot` (1..5) holding the record `after`
// instead of its own, still sends every slot with data whole.
bool PlacementTakes(std::span<const SampleHeader> slots, int slot, const SampleHeader& after,
                    std::int32_t blockSize, std::int64_t moduleMemorySize);

}  // namespace kx
