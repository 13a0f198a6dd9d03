/*
 * Turns one slot's header and image into file bytes and reads them back with checks. A read goes
 * from the signature, whose last character selects the header size, to the header, whose lengths
 * are checked against the caller's limit, and only then to the image, so that no buffer is sized
 * from an unchecked length. The header and signature steps stand alone because project files use
 * them too. Failures come back as a FileError whose text names the part concerned.
 */
#include "SampleFile.h"

#include "model/ServoCurve.h"
#include "model/SlotNames.h"

#include <algorithm>
#include <array>
#include <string>

namespace kx {

namespace {

std::string Hex2(std::uint8_t c) {
    static const char kDigits[] = "0123456789ABCDEF";
    return {kDigits[c >> 4], kDigits[c & 15]};
}

// The first length of the header outside 0..maxImage, named: "" when none.
std::string LengthProblem(const SampleHeader& h, std::int64_t maxImage) {
    // The lengths are widened to 64 bits to compare with maxImage. The first bad one in this order
    // is the one reported.
    const struct {
        const char* name;
        std::int64_t value;
    } fields[] = {{"phase 1 length", h.Phase1Len},
                  {"phase 2 length", h.Phase2Len},
                  {"phase 3 length", h.Phase3Len},
                  {"total length", h.TotalLen}};
    for (const auto& f : fields)
        if (f.value < 0 || f.value > maxImage)
            return std::string("its ") + f.name + " is " + std::to_string(f.value) + ", expected 0 to " +
                   std::to_string(maxImage);
    return {};
}

}  // namespace

bool HeaderLengthsSound(const SampleHeader& h, std::int64_t maxImage) { return LengthProblem(h, maxImage).empty(); }

FileError ReadFailure(const TByteSource& file, int error, std::uint64_t offset, std::uint64_t length,
                      const std::string& what) {
    FileError e = IoError(error);
    // The range is added only when the file is too short for it. A 2-byte file gives "the file
    // ends after 2 bytes, in its signature, bytes 0 to 3".
    if (error == kReadError && offset + length > file.Size())
        e.Detail = (file.Size() == 0 ? std::string("the file is empty")
                                     : "the file ends after " + std::to_string(file.Size()) + " bytes") +
                   ", in " + what + ", bytes " + std::to_string(offset) + " to " + std::to_string(offset + length - 1);
    return e;
}

std::string SlotInFile(int slot) { return slot >= 1 && slot <= kSlotCount ? std::string(SlotName(slot)) : "the sample"; }

void DropMomentaryOutsideFirstSlots(SampleHeader& h, int slot) {
    // Slots 1 and 3 keep the flag, and values other than 1 are left alone in every slot.
    if (h.Momentary == 1 && (slot == 2 || slot == 4 || slot == 5)) h.Momentary = 0;
}

std::vector<std::uint8_t> EncodeSampleFile(const SampleHeader& h, std::span<const std::uint8_t> image) {
    SampleHeader w = h;
    // The copy is always marked as version 1, so a header that came from a version 0 file is
    // written in the newer form.
    w.Signature = {'K', 'X', 'S', '1'};
    auto head = EncodeSampleHeader(w);
    // A negative length counts as 0, since the cast would otherwise turn it into a huge size.
    std::size_t total = std::size_t(std::max<std::int32_t>(h.TotalLen, 0));
    std::vector<std::uint8_t> out(head.begin(), head.end());
    out.resize(head.size() + total, 0);
    // With a TotalLen of 10, an image of 7 bytes leaves the last three as 00, and one of 12 loses
    // its last two.
    std::copy_n(image.begin(), std::min(total, image.size()), out.begin() + head.size());
    return out;
}

int SampleHeaderSizeFor(std::uint8_t versionChar) {
    if (versionChar == '0') return kSampleHeaderV0Size;
    if (versionChar == '1') return kSampleHeaderSize;
    // 0 stands for an unknown version, which ReadSampleSignature refuses.
    return 0;
}

FileError ReadCheckedHeader(const TByteSource& file, std::uint64_t offset, int headerSize, int slot,
                            std::int64_t maxImage, SampleHeader& out) {
    std::array<std::uint8_t, kSampleHeaderSize> raw{};
    if (int e = file.Read(offset, std::span(raw).first(std::size_t(headerSize))))
        return ReadFailure(file, e, offset, std::uint64_t(headerSize), "the header of " + SlotInFile(slot));
    auto h = DecodeSampleHeader(std::span(raw).first(std::size_t(headerSize)), headerSize);
    // Tested before the general length check so that an oversized sound gets its own message. With
    // maxImage 1000, a total of 1200 ends here, while a phase 1 length of 1200 with a total of 900
    // is reported by LengthProblem.
    if (h && h->TotalLen > maxImage) return ImageTooLarge(h->TotalLen, maxImage);
    if (!h) return UnknownFormat("the header of " + SlotInFile(slot) + " cannot be read");
    if (std::string problem = LengthProblem(*h, maxImage); !problem.empty())
        return UnknownFormat("the header of " + SlotInFile(slot) + ": " + problem);
    h->Signature = {'K', 'X', 'S', '1'};
    DropMomentaryOutsideFirstSlots(*h, slot);
    // Assigned last, so a failed read leaves the caller's header untouched.
    out = *h;
    return {};
}

FileError ReadSampleSignature(const TByteSource& file, int& headerSize) {
    std::array<std::uint8_t, 4> sig{};
    if (int e = file.Read(0, sig)) return ReadFailure(file, e, 0, sig.size(), "its signature");
    headerSize = SampleHeaderSizeFor(sig[3]);
    if (sig[0] != 'K' || sig[1] != 'X' || sig[2] != 'S' || headerSize == 0) {
        std::string shown;
        // Printable ASCII is shown as it is and other bytes in hex: a zero byte appears as \x00.
        for (std::uint8_t c : sig) shown += c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : "\\x" + Hex2(c);
        return UnknownFormat("it begins with \"" + shown + "\", not \"KXS0\" or \"KXS1\"");
    }
    return {};
}

LoadedSample ReadSampleFile(const TByteSource& file, int slot, std::int64_t maxImage) {
    LoadedSample r;
    int headerSize = 0;
    r.Error = ReadSampleSignature(file, headerSize);
    if (!r.Ok()) return r;
    r.Error = ReadCheckedHeader(file, 0, headerSize, slot, maxImage, r.Header);
    if (!r.Ok()) return r;
    // The cast relies on ReadCheckedHeader having refused negative and oversized totals.
    r.Image.resize(std::size_t(r.Header.TotalLen));
    if (int e = file.Read(std::uint64_t(headerSize), r.Image)) {
        // A partly read sound is not handed out, though the header stays filled in.
        r.Image.clear();
        r.Error = ReadFailure(file, e, std::uint64_t(headerSize), std::uint64_t(r.Header.TotalLen),
                              "the sound its header announces");
    }
    return r;
}

std::span<const std::uint8_t> SampleCompanionContent(int slot, std::span<const std::uint8_t> servoCurve,
                                                     std::int64_t a1TotalLen) {
    // Only slot 1 has companion content; any other slot gets an empty span.
    return slot == 1 ? ServoCurveToKeep(servoCurve, a1TotalLen) : std::span<const std::uint8_t>{};
}

}  // namespace kx
