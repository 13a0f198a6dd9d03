/*
 * Measures the phases of a slot image in one forward pass, each later phase starting one byte
 * behind the mark that ended the one before.
 */
#include "link/UploadSplit.h"

namespace kx {
namespace {

// Bytes from start up to (not including) the first byte equal to stop.
std::int32_t RunUntil(std::span<const std::uint8_t> b, std::size_t start, std::uint8_t stop) {
    std::size_t i = start;
    while (i < b.size() && b[i] != stop) ++i;
    return std::int32_t(i - start);
}

}  // namespace

PhaseSplit SplitPhases(std::span<const std::uint8_t> b, bool threePhasesFromReply) {
    PhaseSplit s;
    std::size_t i = 0;
    while (i < b.size() && b[i] != 0x00 && b[i] != 0xFF) ++i;
    s.Phase1Len = std::int32_t(i);
    if (i < b.size() && b[i] == 0xFF) {
        s.Phase2Len = RunUntil(b, i + 1, 0xFF);
        const std::size_t third = i + 1 + std::size_t(s.Phase2Len) + 1;
        // With no second FF, third is b.size() + 1 and phase 3 stays empty.
        s.Phase3Len = third <= b.size() ? RunUntil(b, third, 0x00) : 0;
        s.ThreePhases = 1;
    } else {
        s.ThreePhases = threePhasesFromReply ? 1 : 0;
    }
    // The marks count too: 10 FF 20 FF 30 00 gives 1 + 1 + 1 + 1 + 2 = 6.
    s.TotalLen = s.Phase1Len + 1 + s.Phase2Len + s.Phase3Len + 2 * s.ThreePhases;
    return s;
}

}  // namespace kx
