// Writing one phase of a slot as a WAV file or as raw sample bytes.
#pragma once

#include "model/SampleDesc.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kx {

constexpr int kWaveHeaderSize = 44;

// Appends the 44-byte header of an 8-bit mono PCM WAV file holding n bytes
// at the slot's rate (7812 with Rate8k, else 15625).
void WriteWaveHeader(std::vector<std::uint8_t>& out, const SampleHeader& slot, std::uint32_t n);

// The stored bytes of phase 1, 2 or 3 (marks not included). Bytes the image
// does not hold are left out.
std::span<const std::uint8_t> PhaseBytes(const SampleHeader& slot, std::span<const std::uint8_t> image, int phase);

// Length of phase 1, 2 or 3 as the record gives it.
std::int32_t PhaseLength(const SampleHeader& slot, int phase);

// The whole content of a phase file: a WAV header when the name ends in
// ".wav" exactly (lower case), then the phase bytes.
std::vector<std::uint8_t> PhaseFileContent(std::string_view path, const SampleHeader& slot,
                                           std::span<const std::uint8_t> image, int phase);

}  // namespace kx
