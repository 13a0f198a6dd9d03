#include "ServoCompanion.h"

#include <algorithm>
#include <vector>

namespace kx {

int ReadServoCompanion(const TByteSource& file, std::span<std::uint8_t> curve) {
    std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(file.Size(), curve.size())));
    if (int e = file.Read(0, bytes)) return e;
    std::copy(bytes.begin(), bytes.end(), curve.begin());
    return 0;
}

}  // namespace kx
