// The WAV file the module's import takes: 8-bit unsigned mono PCM with a
// 16-byte format chunk followed directly by the data chunk.
#pragma once

#include "files/FileWrite.h"
#include "model/SampleDesc.h"  // the rates

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kx {

constexpr int kModuleWavHeaderSize = 44;
// The most sample bytes a WAV file holds: its RIFF size (the file less 8
// bytes, pad byte included) counts in 32 bits.
constexpr std::uint64_t kMaxModuleWavData = 0xFFFFFFFFull - kModuleWavHeaderSize - 1;

// RIFF size counts the pad byte that an odd data length needs.
std::array<std::uint8_t, kModuleWavHeaderSize> ModuleWavHeader(std::uint32_t dataLength, std::uint32_t rate);

// Writes header, bytes and pad byte through the file writer: a failure
// never leaves a half-written file or costs an existing one. Returns "" on
// success, else "cannot write PATH: reason".
std::string WriteModuleWav(const std::string& path, std::span<const std::uint8_t> bytes, std::uint32_t rate);

// The same with the data written by body, which must write exactly
// dataLength bytes and return false when it stopped; for sounds that are
// not held whole in memory.
std::string WriteModuleWav(const std::string& path, std::uint64_t dataLength, std::uint32_t rate,
                           const std::function<bool(TFileWriter&)>& body);

}  // namespace kx
