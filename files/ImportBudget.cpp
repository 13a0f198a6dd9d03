#include "ImportBudget.h"

#include <cstdint>

namespace kx {

bool ImportBudgetExceeded(std::int64_t sumTotalLen, std::int64_t replacedLen, std::uint64_t newLen,
                          std::int64_t moduleMemorySize) {
    // A data chunk can announce up to 4 GiB: keep the sum exact.
    if (newLen > std::uint64_t(INT64_MAX / 2)) return true;
    return std::int64_t(newLen) > ImportBudgetRoom(sumTotalLen, replacedLen, moduleMemorySize);
}

std::int64_t ImportBudgetRoom(std::int64_t sumTotalLen, std::int64_t replacedLen, std::int64_t moduleMemorySize) {
    return moduleMemorySize - 768 - sumTotalLen + replacedLen;
}

}  // namespace kx
