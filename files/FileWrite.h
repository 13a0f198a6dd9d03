// Creating a file (replacing one that exists) with the given bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// 0 on success, else the errno of the failing step.
int WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

bool FileExists(const std::string& path);

}  // namespace kx
