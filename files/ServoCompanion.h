// Reading a servo companion file into the curve.
#pragma once

#include "ByteSource.h"

#include <cstdint>
#include <span>

namespace kx {

// Copies the file's bytes into curve from its start, at most curve.size();
// entries beyond a shorter file keep their values. 0, or the error number
// of a failed read, in which case curve is untouched.
int ReadServoCompanion(const TByteSource& file, std::span<std::uint8_t> curve);

}  // namespace kx
