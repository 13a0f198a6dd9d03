#include "ProjectFile.h"

#include "SampleFile.h"

#include <algorithm>

namespace kx {

std::vector<std::uint8_t> EncodeProjectFile(const std::array<ProjectSlot, kSlotCount>& slots,
                                            std::span<const std::uint8_t> servoCurve) {
    std::vector<std::uint8_t> out;
    for (const auto& s : slots) {
        auto part = EncodeSampleFile(s.Header, s.Image);
        out.insert(out.end(), part.begin(), part.end());
    }
    std::size_t at = out.size();
    out.resize(at + kProjectServoBytes, 0);
    std::copy_n(servoCurve.begin(), std::min(servoCurve.size(), kProjectServoBytes), out.begin() + at);
    return out;
}

LoadedProject ReadProjectFile(const TByteSource& file, std::int64_t maxImage) {
    LoadedProject r;
    int headerSize = 0;
    r.Error = ReadSampleSignature(file, headerSize);
    if (!r.Ok()) return r;
    std::uint64_t pos = 0;
    for (int s = 1; s <= kSlotCount; ++s) {
        SampleHeader& h = r.Headers[std::size_t(s - 1)];
        r.Error = ReadCheckedHeader(file, pos, headerSize, s, maxImage, h);
        if (!r.Ok()) return r;
        pos += std::uint64_t(headerSize);
        auto& img = r.Images[std::size_t(s - 1)];
        img.assign(std::size_t(h.TotalLen) + 3, 0);
        if (int e = file.Read(pos, std::span(img).first(std::size_t(h.TotalLen)))) {
            r.Error = IoError(e);
            return r;
        }
        pos += std::uint64_t(h.TotalLen);
    }
    r.ServoCurve.resize(kProjectServoBytes);
    if (int e = file.Read(pos, r.ServoCurve)) r.Error = IoError(e);
    return r;
}

}  // namespace kx
