#include "link/DownloadPlan.h"

#include <algorithm>
#include <cstdint>

namespace kx {

std::int32_t AnnouncedLength(std::int32_t totalLen) {
    return std::int32_t(std::clamp<std::int64_t>(totalLen, 0, kMaxHeaderLength));
}

// A 0 would end the slot's data in PlanSlotData and a 255 would count as a separator, so neither
// may come from the curve.
std::uint8_t ServoByteToSend(std::uint8_t entry) {
    if (entry == 0) return 2;
    if (entry == 255) return 252;
    return entry;
}

SlotDataPlan PlanSlotData(std::span<const std::uint8_t> slotData, bool threePhases,
                          std::span<const std::uint8_t> servoCurve, std::int64_t startOffset,
                          std::int64_t moduleMemorySize) {
    SlotDataPlan plan;
    plan.Bytes.reserve(std::min<std::size_t>(slotData.size(), 1u << 20));
    // Without a limit the part ends where the slot does: the memory's end
    // comes at the latest.
    plan.End = *PlanSlotDataPart(slotData, threePhases, servoCurve, startOffset, moduleMemorySize, 0, SIZE_MAX,
                                 plan.Bytes);
    return plan;
}

std::optional<SlotDataEnd> PlanSlotDataPart(std::span<const std::uint8_t> slotData, bool threePhases,
                                            std::span<const std::uint8_t> servoCurve, std::int64_t startOffset,
                                            std::int64_t moduleMemorySize, std::int64_t from, std::size_t limit,
                                            std::vector<std::uint8_t>& out) {
    // Up to the first byte that ends the part or may, the bytes go out as
    // stored (a curve byte at each block start): copied as a run, not one
    // at a time. The loop below decides the byte that ends it.
    const std::int64_t limitEnd =
        limit >= std::uint64_t(INT64_MAX - from) ? INT64_MAX : from + std::int64_t(limit);
    const std::int64_t runEnd = std::min({limitEnd, moduleMemorySize - 1 - startOffset,
                                          std::int64_t(slotData.size()), std::int64_t(kMaxHeaderLength - 1)});
    std::int64_t i = from;
    if (runEnd > i) {
        const auto first = slotData.begin() + i;
        const auto stop = std::find_if(first, slotData.begin() + runEnd, [threePhases](std::uint8_t b) {
            return b == 0 || (b == 255 && !threePhases);
        });
        const std::size_t at = out.size();
        out.insert(out.end(), first, stop);
        const std::int64_t end = i + (stop - first);
        if (!servoCurve.empty())
            for (std::int64_t j = (i + 255) / 256 * 256; j < end; j += 256)
                if (slotData[std::size_t(j)] != 255) {
                    const std::size_t n = std::min<std::size_t>(std::size_t(j / 256), servoCurve.size() - 1);
                    out[at + std::size_t(j - i)] = ServoByteToSend(servoCurve[n]);
                }
        i = end;
    }
    for (; std::uint64_t(i - from) < limit; ++i) {
        if (startOffset + i >= moduleMemorySize - 1) return SlotDataEnd::MemoryLimit;
        if (i >= std::int64_t(slotData.size())) return SlotDataEnd::StoppedEarly;
        const std::uint8_t stored = slotData[i];
        // The last length the field holds leaves room for the end byte
        // alone: a cut here keeps i bytes and adds one.
        if (i >= kMaxHeaderLength - 1 && stored != 0) return SlotDataEnd::MemoryLimit;
        std::uint8_t c = stored;
        if (!servoCurve.empty() && i % 256 == 0) {
            const std::size_t n = std::min<std::size_t>(std::size_t(i / 256), servoCurve.size() - 1);
            c = ServoByteToSend(servoCurve[n]);
        }
        if (stored == 255 || stored == 0) c = stored;
        if (!threePhases && c == 255) return SlotDataEnd::StoppedEarly;
        out.push_back(c);
        if (c == 0) return SlotDataEnd::EndByte;
    }
    return std::nullopt;
}

// Phases of 1000, 500 and 200 bytes count 1001 + 702 = 1703; with one phase only the 1001 count.
std::int64_t DownloadProgressTotal(std::span<const SampleHeader> headers, std::int64_t moduleMemorySize) {
    std::int64_t total = 0;
    for (const auto& h : headers) {
        total += std::int64_t(h.Phase1Len) + 1;
        if (h.ThreePhases) total += std::int64_t(h.Phase2Len) + h.Phase3Len + 2;
    }
    return std::min(total, moduleMemorySize);
}

int ProgressPercent(std::int64_t count, std::int64_t total) {
    if (total <= 0) return 100;
    // Adding total before dividing by twice the total rounds halves up: 1 of 8 is 208 / 16 = 13.
    const std::int64_t p = (count * 200 + total) / (2 * total);
    return int(std::clamp<std::int64_t>(p, 0, 100));
}

}  // namespace kx
