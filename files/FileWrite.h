// Creating a file (replacing one that exists) with the given bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

struct WriteResult {
    int Error = 0;         // 0, or the errno of the failing step
    bool Created = false;  // false: the file could not even be created
};

WriteResult WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

bool FileExists(const std::string& path);

}  // namespace kx
