// The project file (".KXP"): the five slots' headers and images in slot
// order, then the servo curve. No header of its own: the first slot's
// header names the version for all five. The curve is 4096 bytes; for an A1
// past 1 MiB one more byte for each page past the first 4096 follows them.
#pragma once

#include "ByteSource.h"
#include "FileError.h"
#include "model/SampleDesc.h"
#include "model/ServoCurve.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kx {

constexpr std::size_t kProjectServoBytes = kServoCurveLength;

struct ProjectSlot {
    SampleHeader Header;
    std::span<const std::uint8_t> Image;  // at least TotalLen bytes; missing ones are written as 00
};

std::vector<std::uint8_t> EncodeProjectFile(const std::array<ProjectSlot, kSlotCount>& slots,
                                            std::span<const std::uint8_t> servoCurve);

struct LoadedProject {
    FileError Error;  // None: everything below is checked and complete
    std::array<SampleHeader, kSlotCount> Headers{};              // index 0 = slot 1
    std::array<std::vector<std::uint8_t>, kSlotCount> Images{};  // TotalLen + 3 bytes each
    std::vector<std::uint8_t> ServoCurve;  // ServoCurveEntriesFor(A1's TotalLen) entries
    bool Ok() const { return Error.Msg == FileMsg::None; }
};

// Reads and checks the whole project before anything is handed out. A curve
// that stops at 4096 bytes (written before the curve covered a larger A1)
// is extended by repeating its last entry, as those pages were sent then.
LoadedProject ReadProjectFile(const TByteSource& file, std::int64_t maxImage);

}  // namespace kx
