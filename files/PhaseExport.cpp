/*
 * Cuts one phase out of a slot's image and builds its file content in memory. The image holds the
 * phases in order with one mark byte after each, so a phase's place follows from the lengths
 * before it. PhaseFileContent puts the header, if the name calls for one, in front of what
 * PhaseBytes finds.
 */
#include "PhaseExport.h"

#include "FileNames.h"

#include <algorithm>

namespace kx {

namespace {
// Low byte first whatever the host's order: 15625 (0x3D09) goes out as 09 3D 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void PutId(std::vector<std::uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }
}  // namespace

void WriteWaveHeader(std::vector<std::uint8_t>& out, const SampleHeader& slot, std::uint32_t n) {
    const auto rate = std::uint32_t(SlotRate(slot));
    PutId(out, "RIFF");
    // The RIFF size leaves out its own first eight bytes: 44 + n - 8.
    Put32(out, n + 36);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);     // PCM
    Put16(out, 1);     // mono
    Put32(out, rate);
    Put32(out, rate);  // bytes per second at one byte a sample
    Put16(out, 1);     // block align
    Put16(out, 8);     // bits per sample
    PutId(out, "data");
    Put32(out, n);
}

std::int32_t PhaseLength(const SampleHeader& slot, int phase) {
    switch (phase) {
        case 1: return slot.Phase1Len;
        case 2: return slot.Phase2Len;
        case 3: return slot.Phase3Len;
        default: return 0;
    }
}

std::span<const std::uint8_t> PhaseBytes(const SampleHeader& slot, std::span<const std::uint8_t> image, int phase) {
    std::int64_t p1 = std::max<std::int32_t>(slot.Phase1Len, 0), p2 = std::max<std::int32_t>(slot.Phase2Len, 0);
    // Each earlier phase adds its length and one mark: with p1 = 100 and p2 = 50, phase 2 starts
    // at 101 and phase 3 at 152.
    std::int64_t from = phase == 1 ? 0 : phase == 2 ? p1 + 1 : p1 + p2 + 2;
    std::int64_t n = std::max<std::int32_t>(PhaseLength(slot, phase), 0);
    std::int64_t size = std::int64_t(image.size());
    if (from >= size) return {};
    return image.subspan(std::size_t(from), std::size_t(std::min(n, size - from)));
}

std::vector<std::uint8_t> PhaseFileContent(std::string_view path, const SampleHeader& slot,
                                           std::span<const std::uint8_t> image, int phase) {
    auto bytes = PhaseBytes(slot, image, phase);
    std::vector<std::uint8_t> out;
    out.reserve(kWaveHeaderSize + bytes.size());
    // The header announces the bytes really found, not the record's length, so both agree when the
    // image is short.
    if (FileExtension(path) == ".wav") WriteWaveHeader(out, slot, std::uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace kx
