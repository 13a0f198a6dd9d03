/*
 * Lays a companion file over the start of the curve, reading into a buffer of its own first so
 * that a failed read cannot leave the curve half changed.
 */
#include "ServoCompanion.h"

#include "model/ServoCurve.h"

#include <algorithm>

namespace kx {

int ReadServoCompanion(const TByteSource& file, std::vector<std::uint8_t>& curve, std::int64_t a1TotalLen) {
    const std::size_t entries = ServoCurveEntriesFor(a1TotalLen);
    std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(file.Size(), entries)));
    if (int e = file.Read(0, bytes)) return e;
    const std::size_t held = std::max<std::size_t>(bytes.size(), kServoCurveLength);
    ExtendServoCurve(curve, held);
    std::copy(bytes.begin(), bytes.end(), curve.begin());
    if (curve.size() < entries) curve.resize(entries);
    // With 5000 entries and a 4500-byte file, entries 4500 to 4999 repeat entry 4499.
    std::fill(curve.begin() + std::ptrdiff_t(held), curve.begin() + std::ptrdiff_t(entries), curve[held - 1]);
    return 0;
}

}  // namespace kx
