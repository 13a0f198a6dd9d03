#include "ServoAtPlayback.h"

#include "DownloadPlan.h"

#include <algorithm>
#include <limits>

namespace kx {

std::optional<std::uint8_t> ServoByteAtOffset(std::span<const std::uint8_t> image, bool threePhases,
                                              std::span<const std::uint8_t> curve, std::int64_t offset) {
    if (offset < 0 || offset >= std::int64_t(image.size()) || curve.empty()) return std::nullopt;
    constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
    for (std::int64_t page = offset / 256; page >= 0; --page) {
        // The download's own placement, asked for the page's first byte
        // alone: the curve from the page's entry on (its last entry for
        // pages past its end, as the download repeats it).
        const std::size_t entry = std::min<std::size_t>(std::size_t(page), curve.size() - 1);
        const SlotDataPlan plan =
            PlanSlotData(image.subspan(std::size_t(page) * 256, 1), threePhases, curve.subspan(entry), 0, kNoLimit);
        if (!plan.Bytes.empty() && plan.Bytes[0] != 0 && plan.Bytes[0] != 255) return plan.Bytes[0];
    }
    return std::nullopt;
}

}  // namespace kx
