// Writing a whole file so that a failed or interrupted write never costs the
// file that was there before.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

struct WriteResult {
    int Error = 0;         // 0, or the errno of the failing step
    bool Created = false;  // false: the folder refused the file, nothing was written
};

// Writes bytes to a new file in the target's folder and renames it over the
// target. A symbolic link is followed (its target is replaced, the link
// stays) and an existing file keeps its mode. A target that exists but is
// not a regular file (a FIFO, a device, a folder) is refused with EINVAL:
// opening it could block or write where no file is meant.
WriteResult WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The file a write to path replaces: path with its symbolic links followed
// (also a link to a file that does not exist yet).
std::string WriteTarget(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace kx
