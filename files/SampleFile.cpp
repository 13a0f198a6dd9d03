/*
 * Turns a slot's header and image into file bytes and back. Reading goes in stages, each resting
 * on the one before: the signature gives the header size, the checked header gives TotalLen, and
 * only then is the image buffer sized and filled. A stage that fails returns its FileError and the
 * later ones do not run.
 */
#include "SampleFile.h"

#include "model/ServoCurve.h"

#include <algorithm>
#include <array>

namespace kx {

bool HeaderLengthsSound(const SampleHeader& h, std::int64_t maxImage) {
    const std::int64_t p1 = h.Phase1Len, p2 = h.Phase2Len, p3 = h.Phase3Len, total = h.TotalLen;
    for (std::int64_t v : {p1, p2, p3, total})
        if (v < 0 || v > maxImage) return false;
    return true;
}

void DropMomentaryOutsideFirstSlots(SampleHeader& h, int slot) {
    if (h.Momentary == 1 && (slot == 2 || slot == 4 || slot == 5)) h.Momentary = 0;
}

std::vector<std::uint8_t> EncodeSampleFile(const SampleHeader& h, std::span<const std::uint8_t> image) {
    SampleHeader w = h;
    w.Signature = {'K', 'X', 'S', '1'};
    auto head = EncodeSampleHeader(w);
    // A negative TotalLen would turn into a huge size_t, so it counts as 0 and only the header is
    // written.
    std::size_t total = std::size_t(std::max<std::int32_t>(h.TotalLen, 0));
    std::vector<std::uint8_t> out(head.begin(), head.end());
    out.resize(head.size() + total, 0);
    // The shorter of the two lengths is copied. With TotalLen 10 and 6 image bytes, the last 4
    // stay 00; image bytes past TotalLen are left out.
    std::copy_n(image.begin(), std::min(total, image.size()), out.begin() + head.size());
    return out;
}

int SampleHeaderSizeFor(std::uint8_t versionChar) {
    if (versionChar == '0') return kSampleHeaderV0Size;
    if (versionChar == '1') return kSampleHeaderSize;
    return 0;
}

FileError ReadCheckedHeader(const TByteSource& file, std::uint64_t offset, int headerSize, int slot,
                            std::int64_t maxImage, SampleHeader& out) {
    std::array<std::uint8_t, kSampleHeaderSize> raw{};
    if (int e = file.Read(offset, std::span(raw).first(std::size_t(headerSize)))) return IoError(e);
    auto h = DecodeSampleHeader(std::span(raw).first(std::size_t(headerSize)), headerSize);
    // Tested before the general length check, which would refuse the same TotalLen as Fehler2 and
    // lose the two sizes for the message. An oversized phase length alone still gives Fehler2.
    if (h && h->TotalLen > maxImage) return ImageTooLarge(h->TotalLen, maxImage);
    if (!h || !HeaderLengthsSound(*h, maxImage)) return {FileMsg::Fehler2, 0, 0};
    h->Signature = {'K', 'X', 'S', '1'};
    DropMomentaryOutsideFirstSlots(*h, slot);
    // Reached only when every check has passed, so a refused header leaves out as it was.
    out = *h;
    return {};
}

FileError ReadSampleSignature(const TByteSource& file, int& headerSize) {
    std::array<std::uint8_t, 4> sig{};
    if (int e = file.Read(0, sig)) return IoError(e);
    headerSize = SampleHeaderSizeFor(sig[3]);
    if (sig[0] != 'K' || sig[1] != 'X' || sig[2] != 'S' || headerSize == 0) return {FileMsg::Fehler2, 0, 0};
    return {};
}

LoadedSample ReadSampleFile(const TByteSource& file, int slot, std::int64_t maxImage) {
    LoadedSample r;
    int headerSize = 0;
    r.Error = ReadSampleSignature(file, headerSize);
    if (!r.Ok()) return r;
    r.Error = ReadCheckedHeader(file, 0, headerSize, slot, maxImage, r.Header);
    if (!r.Ok()) return r;
    r.Image.resize(std::size_t(r.Header.TotalLen));
    if (int e = file.Read(std::uint64_t(headerSize), r.Image)) {
        // A failed read may have filled part of the buffer. Header stays set, so callers must test
        // Ok() first.
        r.Image.clear();
        r.Error = IoError(e);
    }
    return r;
}

std::span<const std::uint8_t> SampleCompanionContent(int slot, std::span<const std::uint8_t> servoCurve,
                                                     std::int64_t a1TotalLen) {
    return slot == 1 ? ServoCurveToKeep(servoCurve, a1TotalLen) : std::span<const std::uint8_t>{};
}

}  // namespace kx
