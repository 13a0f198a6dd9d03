/*
 * Joins five sample records and the servo curve into one byte sequence, and takes such a sequence
 * apart again. Both directions size the curve from the first slot's TotalLen, so that header must
 * be known before the curve is handled. Reading moves one offset through the file and stops at the
 * first error, which the caller must test before using the rest.
 */
#include "ProjectFile.h"

#include "SampleFile.h"
#include "model/ServoCurve.h"

#include <algorithm>

namespace kx {

std::vector<std::uint8_t> EncodeProjectFile(const std::array<ProjectSlot, kSlotCount>& slots,
                                            std::span<const std::uint8_t> servoCurve) {
    std::vector<std::uint8_t> out;
    for (const auto& s : slots) {
        auto part = EncodeSampleFile(s.Header, s.Image);
        out.insert(out.end(), part.begin(), part.end());
    }
    std::vector<std::uint8_t> curve(servoCurve.begin(), servoCurve.end());
    // A short curve is filled with 00 up to the fixed part before it is extended; entries past
    // keep are not written.
    if (curve.size() < kProjectServoBytes) curve.resize(kProjectServoBytes, 0);
    const std::size_t keep = ServoCurveEntriesFor(slots[0].Header.TotalLen);
    ExtendServoCurve(curve, keep);
    out.insert(out.end(), curve.begin(), curve.begin() + std::ptrdiff_t(keep));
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
        // The header size found in the first signature is used for all five slots.
        r.Error = ReadCheckedHeader(file, pos, headerSize, s, maxImage, h);
        if (!r.Ok()) return r;
        pos += std::uint64_t(headerSize);
        auto& img = r.Images[std::size_t(s - 1)];
        // The three bytes past TotalLen are not read from the file and stay 00.
        img.assign(std::size_t(h.TotalLen) + 3, 0);
        if (int e = file.Read(pos, std::span(img).first(std::size_t(h.TotalLen)))) {
            r.Error = ReadFailure(file, e, pos, std::uint64_t(h.TotalLen), "the sound of " + SlotInFile(s));
            return r;
        }
        pos += std::uint64_t(h.TotalLen);
    }
    r.ServoCurve.resize(kProjectServoBytes);
    if (int e = file.Read(pos, r.ServoCurve)) {
        r.Error = ReadFailure(file, e, pos, kProjectServoBytes, "the servo curve");
        return r;
    }
    pos += kProjectServoBytes;
    const std::size_t keep = ServoCurveEntriesFor(r.Headers[0].TotalLen);
    // The read above succeeded up to pos, so the subtraction from the file size cannot wrap. With
    // keep at 4100 and 2 bytes left, 2 are read and ExtendServoCurve supplies the other 2.
    const std::uint64_t more = std::min<std::uint64_t>(keep - kProjectServoBytes, file.Size() - pos);
    std::vector<std::uint8_t> tail(std::size_t(more), 0);
    if (int e = file.Read(pos, tail)) {
        r.Error = IoError(e);
        return r;
    }
    r.ServoCurve.insert(r.ServoCurve.end(), tail.begin(), tail.end());
    ExtendServoCurve(r.ServoCurve, keep);
    return r;
}

}  // namespace kx
