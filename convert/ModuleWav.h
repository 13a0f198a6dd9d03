// The WAV file the module's import takes: 8-bit unsigned mono PCM with a
// 16-byte format chunk followed directly by the data chunk.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kx {

constexpr int kModuleWavHeaderSize = 44;
constexpr int kModuleRate16k = 15625;
constexpr int kModuleRate8k = 7812;

// RIFF size counts the pad byte that an odd data length needs.
std::array<std::uint8_t, kModuleWavHeaderSize> ModuleWavHeader(std::uint32_t dataLength, std::uint32_t rate);

// Writes header, bytes and pad byte to a temporary file beside `path`, then
// renames it over `path`, so a failure never leaves a half-written file or
// clobbers an existing one. Returns "" on success, else the reason.
std::string WriteModuleWav(const std::string& path, std::span<const std::uint8_t> bytes, std::uint32_t rate);

}  // namespace kx
