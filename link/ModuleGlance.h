// The module found, in one short line for the status bar: which port it
// is on, what its firmware says and how much memory it has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

constexpr const char* kNoModuleText = "no module";

// "512 KiB", "1 MiB", "1000 bytes": whole binary units where they fit.
std::string MemorySizeText(std::int64_t bytes);

// "COM1 · KX+ v1.2 · 512 KiB". The firmware text as the module sent it,
// control bytes shown as blanks, left out when empty; the size left out
// when it is not positive.
std::string ModuleGlanceText(int port, std::string_view firmware, std::int64_t memoryBytes);

}  // namespace kx
