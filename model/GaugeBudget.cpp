/*
 * Places the slots in module memory once and derives the whole gauge from that placement: the
 * bytes taken give the percentage, the percentage gives bar and colour, and the first slot cut
 * gives the over flag.
 */
#include "GaugeBudget.h"

#include "NumberText.h"
#include "SlotPlacement.h"

#include <algorithm>
#include <vector>

namespace kx {

std::int64_t SlotAudioBytes(const SampleHeader& h) {
    std::int64_t n = h.Phase1Len;
    if (h.ThreePhases == 1) n += std::int64_t(h.Phase2Len) + h.Phase3Len;
    return n;
}

TColor GaugeColorFor(int percent) {
    if (percent < 67) return kGaugeGreen;
    if (percent <= 90) return kGaugeYellow;
    return kGaugeRed;
}

GaugeBudget ComputeGaugeBudget(std::span<const SampleHeader> slots, std::int32_t blockSize,
                                 std::int32_t moduleMemorySize) {
    GaugeBudget b;
    const std::vector<SlotPlace> places = PlaceSlots(slots, blockSize, moduleMemorySize);
    b.Total = MemoryTaken(places, blockSize, moduleMemorySize);
    // Without a module size the percentage stays 0, so the bar is empty and green whatever the
    // total.
    if (moduleMemorySize > 0) {
        std::int64_t p = RoundHalfEven(double(b.Total) * 100.0 / double(moduleMemorySize));
        // Capped while still 64-bit, since a tiny module size could give a percentage beyond int.
        b.Percent = int(std::min<std::int64_t>(p, 1'000'000'000));
    }
    b.GaugeProgress = std::clamp(b.Percent, 0, 100);
    b.GaugeColor = GaugeColorFor(b.Percent);
    b.OverLimit = FirstSlotCut(places).Slot != 0;
    return b;
}

std::string MemoryCaption(const std::string& mem1Caption, std::int64_t total) {
    return mem1Caption + ": " + FormatGeneral(double(total) / 1024.0) + "kB";
}

}  // namespace kx
