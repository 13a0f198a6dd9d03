// The gauge budget: the memory use shown under the channels, counted in
// whole blocks of audio bytes, and how the gauge shows it. It is an
// estimate with figures of its own: imports test the records' TotalLen
// instead (files/ImportBudget.h), and where the download puts each slot and
// what it cuts is model/SlotPlacement.h.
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

// Bytes a slot counts in the budget: its audio bytes rounded up to whole
// blocks, an exact multiple getting one block more; 0 for an empty slot.
// A block size of 0 or less (a module may report one) counts the audio
// bytes as they are instead of dividing by it.
std::int64_t GaugeBudgetBytes(const SampleHeader& h, std::int32_t blockSize);

struct GaugeBudget {
    std::int64_t Total = 0;   // bytes, summed over the slots
    int Percent = 0;          // of the module memory, halves to even
    int GaugeProgress = 0;    // Percent held at 0..100
    TColor GaugeColor = kGaugeGreen;
    bool OverLimit = false;   // total strictly above the module memory
};

GaugeBudget ComputeGaugeBudget(std::span<const SampleHeader> slots, std::int32_t blockSize,
                                 std::int32_t moduleMemorySize);

// Green below 67 percent, yellow up to 90, red above.
TColor GaugeColorFor(int percent);

// The group caption: mem1Caption as stored, ": ", total / 1024, "kB".
std::string MemoryCaption(const std::string& mem1Caption, std::int64_t total);

}  // namespace kx
