// The import budget: whether a phase loaded from a file fits the module's
// memory, counted on the records' TotalLen. (The gauge under the channels
// counts whole blocks instead, model/GaugeBudget.h; the download places the
// slots block by block, model/SlotPlacement.h.)
#pragma once

#include <cstdint>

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

}  // namespace kx
