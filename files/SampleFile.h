// The sample file (".KXS"): one slot's 48-byte header and its image. Older
// files ("KXS0") have 32-byte headers and are read, never written.
#pragma once

#include "ByteSource.h"
#include "FileError.h"
#include "model/SampleDesc.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kx {

// Whether the lengths of a header read from a file can be used: none
// negative and none above maxImage. TotalLen need not match the phases: a
// slot keeps its TotalLen when its mode changes or when an upload fails
// with Phase1Len set to 0, and such a slot loads as its lengths say; every
// reader of the image stays within the bytes held.
bool HeaderLengthsSound(const SampleHeader& h, std::int64_t maxImage);

// The momentary function belongs to A1 and B1: dropped in A2, B2 and A3.
void DropMomentaryOutsideFirstSlots(SampleHeader& h, int slot);

// Header (always "KXS1") followed by TotalLen bytes of image; bytes the
// image lacks are written as 00.
std::vector<std::uint8_t> EncodeSampleFile(const SampleHeader& h, std::span<const std::uint8_t> image);

// Header size by the fourth byte ('0': 32, '1': 48), 0 for anything else.
int SampleHeaderSizeFor(std::uint8_t versionChar);

struct LoadedSample {
    FileError Error;                  // Fehler2 or Fehler1; None: all below valid
    SampleHeader Header;              // Signature "KXS1", momentary rule applied
    std::vector<std::uint8_t> Image;  // exactly TotalLen bytes
    bool Ok() const { return Error.Msg == FileMsg::None; }
};

// Reads and checks the whole file for slot s before anything is handed
// out: a bad signature or version or untrustworthy lengths give Fehler2, an
// image larger than maxImage Gross1, a file that ends early a read error.
LoadedSample ReadSampleFile(const TByteSource& file, int slot, std::int64_t maxImage);

// A read of length bytes at offset that failed with error: when the file
// ends before them, the detail says where and in what ("the header of A2").
FileError ReadFailure(const TByteSource& file, int error, std::uint64_t offset, std::uint64_t length,
                      const std::string& what);
// "A1".."A3" for a slot of a project, "the sample" for any other number.
std::string SlotInFile(int slot);

// Reads the "KXS" signature and version at the start of a sample or project
// file and gives the header size they announce.
FileError ReadSampleSignature(const TByteSource& file, int& headerSize);

// Reads one header of the given size at offset and checks it; used by the
// project file too.
FileError ReadCheckedHeader(const TByteSource& file, std::uint64_t offset, int headerSize, int slot,
                            std::int64_t maxImage, SampleHeader& out);

// The content of a sample's servo companion: from A1 the curve's entries
// for its a1TotalLen bytes (4096 up to 1 MiB, then one a page), nothing
// from any other slot.
std::span<const std::uint8_t> SampleCompanionContent(int slot, std::span<const std::uint8_t> servoCurve,
                                                     std::int64_t a1TotalLen);

}  // namespace kx
