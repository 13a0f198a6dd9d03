// Reading a servo companion file into the curve.
#pragma once

#include "ByteSource.h"

#include <cstdint>
#include <vector>

namespace kx {

// Copies the file's bytes into curve from its start, at most the entries an
// A1 of a1TotalLen bytes needs (ServoCurveEntriesFor). Entries beyond a
// shorter file keep their values within the first 1 MiB of pages; past it,
// up to A1's last page, they repeat the last entry the file or the first
// 1 MiB gave, which is what those pages carried when the file was written.
// 0, or the error number of a failed read, in which case curve is untouched.
int ReadServoCompanion(const TByteSource& file, std::vector<std::uint8_t>& curve, std::int64_t a1TotalLen);

}  // namespace kx
