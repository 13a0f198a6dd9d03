// The gauge budget: the memory use shown under the channels and how the
// gauge shows it. The figure is the memory the download's placement takes
// (model/SlotPlacement.h), so the gauge says "over" exactly when the
// download would cut a slot.
#pragma once

#include "Bitmap.h"
#include "SampleDesc.h"

#include <cstdint>
#include <span>
#include <string>

namespace kx {

constexpr TColor kGaugeGreen = 0x008000;
constexpr TColor kGaugeYellow = 0xFFFF00;
constexpr TColor kGaugeRed = 0xFF0000;

// Audio bytes of a slot, without the phase marks and the end byte.
std::int64_t SlotAudioBytes(const SampleHeader& h);

struct GaugeBudget {
    std::int64_t Total = 0;   // bytes the placement takes (MemoryTaken)
    int Percent = 0;          // of the module memory, halves to even
    int GaugeProgress = 0;    // Percent held at 0..100
    TColor GaugeColor = kGaugeGreen;
    bool OverLimit = false;   // the download would cut a slot with data
};

GaugeBudget ComputeGaugeBudget(std::span<const SampleHeader> slots, std::int32_t blockSize,
                                 std::int32_t moduleMemorySize);

// Green below 67 percent, yellow up to 90, red above.
TColor GaugeColorFor(int percent);

// The group caption: mem1Caption as stored, ": ", total / 1024, "kB".
std::string MemoryCaption(const std::string& mem1Caption, std::int64_t total);

}  // namespace kx
