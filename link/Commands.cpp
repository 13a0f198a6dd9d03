/*
 * Translates between the program's values and the bytes exchanged with the module. The functions
 * keep no state and do no input or output: callers pass in received bytes and get back frames,
 * codes or decoded fields. Decoders of fixed-size replies check the length before they index and
 * give nullopt when it is short, while surplus bytes are ignored. Encoders and decoders of the
 * same frame must keep the same byte layout, so a change to one needs the matching change in the
 * other.
 */
#include "link/Commands.h"
#include "model/SlotOptionRules.h"

#include <algorithm>

namespace kx {

// Length 70000 is 0x011170 and goes out as 01 11 70; page 0x0123 goes out as 01 23.
std::array<std::uint8_t, kSlotHeaderSize> SlotHeader(int slotCode, int startPage, std::int32_t length,
                                                     std::uint16_t flags) {
    const auto page = static_cast<std::uint32_t>(startPage);
    const auto len = static_cast<std::uint32_t>(length);
    return {kSlotHeaderStart,
            static_cast<std::uint8_t>(slotCode),
            static_cast<std::uint8_t>(page >> 8),
            static_cast<std::uint8_t>(page),
            static_cast<std::uint8_t>(len >> 16),
            static_cast<std::uint8_t>(len >> 8),
            static_cast<std::uint8_t>(len),
            static_cast<std::uint8_t>(flags >> 8),
            static_cast<std::uint8_t>(flags),
            kSlotHeaderEnd};
}

std::optional<SlotHeaderFields> DecodeSlotHeader(std::span<const std::uint8_t> f) {
    // The size test must come first, as it guards the reads of f[0] and f[9].
    if (f.size() < kSlotHeaderSize || f[0] != kSlotHeaderStart || f[9] != kSlotHeaderEnd) return std::nullopt;
    SlotHeaderFields h;
    h.SlotCode = f[1];
    h.StartPage = (f[2] << 8) | f[3];
    h.Length = (f[4] << 16) | (f[5] << 8) | f[6];
    h.Flags = static_cast<std::uint16_t>((f[7] << 8) | f[8]);
    return h;
}

std::uint16_t SlotFlags(const SampleHeader& h, bool switchFunction) {
    std::uint16_t f = 0;
    // The mode the window shows for the record, whatever bytes it holds.
    const int mode = ModeIndexOf(h);
    // Mode 2 sets the loop bit as well as the three-phase bit. With Rate8k and no other option the
    // result is 0x01 + 0x02 + 0x04 = 0x07.
    if (mode >= 1) f |= kFlagLoop;
    if (mode == 2) f |= kFlagThreePhases;
    if (h.Rate8k) f |= kFlagRate8k;
    if (h.Momentary) f |= kFlagMomentary;
    if (switchFunction) f |= kFlagSwitchFunction;
    if (h.SwitchControl) f |= kFlagSwitchControl;
    return f;
}

std::uint16_t CutSlotFlags(const SampleHeader& h) {
    // The mask drops the three-phase bit and both switch bits: 0x07 becomes 0x05, so a three-phase
    // slot is sent as a plain loop. The false passed here has no effect on the result.
    return SlotFlags(h, false) & (kFlagLoop | kFlagRate8k | kFlagMomentary);
}

// Sets or clears each of the six fields, so no old option survives; the lengths in h are not
// touched.
void DecodeSlotFlags(std::uint8_t f, SampleHeader& h) {
    h.Loop = (f & kFlagLoop) ? 1 : 0;
    h.ThreePhases = (f & kFlagThreePhases) ? 1 : 0;
    h.Rate8k = (f & kFlagRate8k) ? 1 : 0;
    h.Momentary = (f & kFlagMomentary) ? 1 : 0;
    h.SwitchFunction = (f & kFlagSwitchFunction) ? 1 : 0;
    h.SwitchControl = (f & kFlagSwitchControl) ? 1 : 0;
}

std::uint8_t PositionByte(int position) {
    // -125 gives 2, 0 gives 127 and 125 gives 252, so 0 and 255 never result.
    return static_cast<std::uint8_t>(std::clamp(position, -125, 125) + 127);
}

// Doesn't clamp: byte 0 gives -127 and byte 255 gives 128, both outside the range PositionByte
// sends.
int PositionFromByte(std::uint8_t b) { return int(b) - 127; }

std::array<std::uint8_t, 2> PositionSet(int which, int position) {
    // which is held to 1..3, so 0 addresses the first position and 7 the third.
    return {static_cast<std::uint8_t>(kPositionSetFirst + std::clamp(which, 1, 3) - 1), PositionByte(position)};
}

std::array<std::uint8_t, 2> SlotRead(int slotCode) {
    return {kSlotRead, static_cast<std::uint8_t>(slotCode)};
}

std::optional<std::uint8_t> TestPlay(int slot) {
    if (slot < 1 || slot > kSlotCount) return std::nullopt;
    return static_cast<std::uint8_t>(0x30 + slot);
}

std::optional<std::uint8_t> TestStop(int slot) {
    // Slot 3 breaks the pattern of 0x20 plus the slot number, hence a table instead of a sum as in
    // TestPlay.
    static constexpr std::uint8_t codes[kSlotCount] = {0x21, 0x22, 0xA7, 0x24, 0x25};
    if (slot < 1 || slot > kSlotCount) return std::nullopt;
    return codes[slot - 1];
}

// The same codes as in TestStop, in the slot order 1, 2, 5, 3, 4; a changed code must be changed
// in both places.
std::array<std::uint8_t, 5> StopAll() { return {0x21, 0x22, 0x25, 0xA7, 0x24}; }

std::optional<IdentifyReply> DecodeIdentify(std::span<const std::uint8_t> r) {
    if (r.size() < kIdentifyReplySize) return std::nullopt;
    IdentifyReply out;
    // The bytes are widened to unsigned first, because a top byte of 0x80 or more shifted by 24
    // doesn't fit a signed int.
    out.MemorySize = (std::uint32_t(r[0]) << 24) | (std::uint32_t(r[1]) << 16) | (std::uint32_t(r[2]) << 8) | r[3];
    out.BlockSize = static_cast<std::uint16_t>((r[4] << 8) | r[5]);
    return out;
}

bool IsModuleIdentify(const IdentifyReply& r) {
    // The test for a block size above 0 is needed because 0 % 256 is 0 too and would pass as whole
    // pages.
    return r.MemorySize > 0 && r.MemorySize <= std::uint32_t(kMaxModuleMemory) && r.BlockSize > 0 &&
           r.BlockSize % 256 == 0;
}

std::array<std::uint8_t, kIdentifyReplySize> EncodeIdentify(const IdentifyReply& r) {
    return {static_cast<std::uint8_t>(r.MemorySize >> 24), static_cast<std::uint8_t>(r.MemorySize >> 16),
            static_cast<std::uint8_t>(r.MemorySize >> 8),  static_cast<std::uint8_t>(r.MemorySize),
            static_cast<std::uint8_t>(r.BlockSize >> 8),   static_cast<std::uint8_t>(r.BlockSize)};
}

std::optional<SlotReadReply> DecodeSlotRead(std::span<const std::uint8_t> r) {
    if (r.size() < kSlotReadReplySize) return std::nullopt;
    SlotReadReply out;
    out.StartPage = (r[0] << 8) | r[1];
    out.Length = (r[2] << 16) | (r[3] << 8) | r[4];
    // r[5] is the high flag byte and is skipped; EncodeSlotRead writes 0x00 there.
    out.Flags = r[6];
    return out;
}

std::array<std::uint8_t, kSlotReadReplySize> EncodeSlotRead(const SlotReadReply& r) {
    const auto page = static_cast<std::uint32_t>(r.StartPage);
    const auto len = static_cast<std::uint32_t>(r.Length);
    return {static_cast<std::uint8_t>(page >> 8), static_cast<std::uint8_t>(page),
            static_cast<std::uint8_t>(len >> 16), static_cast<std::uint8_t>(len >> 8),
            static_cast<std::uint8_t>(len),       0x00,
            r.Flags};
}

std::int32_t ExpectedUploadLength(const SlotReadReply& r) {
    // Length 1000 gives 1001 bytes, or 1003 with three phases.
    return r.Length + 1 + ((r.Flags & kFlagThreePhases) ? 2 : 0);
}

std::optional<std::array<int, 3>> DecodePositionsRead(std::span<const std::uint8_t> r) {
    if (r.size() < 3) return std::nullopt;
    return std::array<int, 3>{PositionFromByte(r[0]), PositionFromByte(r[1]), PositionFromByte(r[2])};
}

std::string FirmwareTextFrom(std::span<const std::uint8_t> rx, int rxCount) {
    // The smallest of the three bounds wins. A negative rxCount is raised to 0 before the cast,
    // which would otherwise turn it into a huge size.
    const std::size_t limit =
        std::min({rx.size(), static_cast<std::size_t>(std::max(rxCount, 0)), std::size_t(kFirmwareReplyWait)});
    std::string text;
    for (std::size_t i = 0; i < limit && rx[i] != 0; ++i) text.push_back(static_cast<char>(rx[i]));
    return text;
}

std::uint8_t AddToRunningSum(std::uint8_t sum, std::span<const std::uint8_t> bytes) {
    // The sum wraps at 256: 250 plus 10 gives 4. Passing the result back in as sum lets data be
    // added piece by piece.
    for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    return sum;
}

}  // namespace kx
