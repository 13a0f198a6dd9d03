// The module's command set: every frame the PC writes and every reply it
// decodes, as plain functions. Numbers on the wire are big-endian.
#pragma once

#include "model/SampleDesc.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kx {

// Single-byte commands.
constexpr std::uint8_t kModuleIdentify = 0x53;  // "S"
constexpr std::uint8_t kFirmwareQuery = 0x69;   // "i"
constexpr std::uint8_t kSlotHeaderStart = 0x50; // "P"
constexpr std::uint8_t kSlotHeaderEnd = 0x2A;   // "*"
constexpr std::uint8_t kDataEnd = 0x00;
constexpr std::uint8_t kPositionsStore = 0x70;  // "p"
constexpr std::uint8_t kSlotRead = 0x52;        // "R"
constexpr std::uint8_t kBlockRequest = 0x2A;    // "*"
constexpr std::uint8_t kReadEnd = 0x21;
constexpr std::uint8_t kPositionsRead = 0x72;   // "r"
constexpr std::uint8_t kPositionSetFirst = 0x61; // 0x61..0x63 for switch positions 1..3

constexpr int kDataBlockSize = 256;
constexpr int kSlotHeaderSize = 10;
constexpr int kIdentifyReplySize = 6;
constexpr int kFirmwareReplyWait = 33;  // bytes awaited; the text ends before
// The firmware text has ended once its 00 is in and the line has been quiet
// this long. A byte takes 0.17 ms at 57600 baud, so anything still on the
// wire is in within a millisecond; a USB adapter holds bytes back for its
// latency timer (16 ms on FTDI chips, whose driver may refuse to drop it;
// others flush on similar timers), and the host polls its USB bus each
// millisecond. Twice the common latency timer covers a byte that just missed
// one flush.
constexpr int kTextQuietMs = 33;
constexpr int kSlotReadReplySize = 7;
constexpr int kPositionsReplySize = 5;
constexpr int kBlockFrameSize = 258;    // FF 00 + 256 bytes

// SlotFlags bits.
constexpr std::uint16_t kFlagLoop = 0x01;
constexpr std::uint16_t kFlagThreePhases = 0x02;
constexpr std::uint16_t kFlagRate8k = 0x04;
constexpr std::uint16_t kFlagMomentary = 0x08;
constexpr std::uint16_t kFlagSwitchFunction = 0x10;
constexpr std::uint16_t kFlagSwitchControl = 0x20;

constexpr std::uint8_t ModuleIdentify() { return kModuleIdentify; }
constexpr std::uint8_t FirmwareQuery() { return kFirmwareQuery; }
constexpr std::uint8_t DataEnd() { return kDataEnd; }
constexpr std::uint8_t PositionsStore() { return kPositionsStore; }
constexpr std::uint8_t BlockRequest() { return kBlockRequest; }
constexpr std::uint8_t ReadEnd() { return kReadEnd; }
constexpr std::uint8_t PositionsRead() { return kPositionsRead; }

// Slot code on the wire: slot number 1..5 minus 1.
constexpr int SlotCode(int slot) { return slot - 1; }

// The 10-byte slot header. Fields wider than the wire takes are cut to the
// low bits (page 16, length 24, flags 16).
struct SlotHeaderFields {
    int SlotCode = 0;
    int StartPage = 0;
    std::int32_t Length = 0;
    std::uint16_t Flags = 0;
    bool operator==(const SlotHeaderFields&) const = default;
};
std::array<std::uint8_t, kSlotHeaderSize> SlotHeader(int slotCode, int startPage, std::int32_t length,
                                                     std::uint16_t flags);
// Reads a header frame back (for the module's side); nullopt when the
// bytes do not start with "P" and end with "*".
std::optional<SlotHeaderFields> DecodeSlotHeader(std::span<const std::uint8_t> frame);

// Flags of a slot as the download sends them; switchFunction is the state of
// the "Switch. function" radio button (the same for every slot). The loop
// and three-phase bits give the record's mode (ModeIndexOf).
std::uint16_t SlotFlags(const SampleHeader& h, bool switchFunction);
// Flags of the second header sent for a slot cut at the memory limit.
std::uint16_t CutSlotFlags(const SampleHeader& h);
// Puts the six flag bits of a reply into the record.
void DecodeSlotFlags(std::uint8_t flags, SampleHeader& h);

// Switch positions -125..125 travel as p + 127; out-of-range positions are
// held at the nearer end so that a position never becomes a marker byte.
std::uint8_t PositionByte(int position);
int PositionFromByte(std::uint8_t b);
// which = 1..3 (the three switch positions).
std::array<std::uint8_t, 2> PositionSet(int which, int position);

std::array<std::uint8_t, 2> SlotRead(int slotCode);

// Test codes by slot number 1..5; nullopt for other numbers.
std::optional<std::uint8_t> TestPlay(int slot);
std::optional<std::uint8_t> TestStop(int slot);
// Stops every slot: A1, A2, A3, B1, B2.
std::array<std::uint8_t, 5> StopAll();

struct IdentifyReply {
    std::uint32_t MemorySize = 0;
    std::uint16_t BlockSize = 0;
    bool operator==(const IdentifyReply&) const = default;
};
std::optional<IdentifyReply> DecodeIdentify(std::span<const std::uint8_t> reply);

// Whether a reply can come from a module: some memory, at most
// kMaxModuleMemory, and a block size that is a whole number of 256-byte
// pages. Anything else is noise on the line.
bool IsModuleIdentify(const IdentifyReply& r);
std::array<std::uint8_t, kIdentifyReplySize> EncodeIdentify(const IdentifyReply& r);

struct SlotReadReply {
    int StartPage = 0;
    std::int32_t Length = 0;
    std::uint8_t Flags = 0;  // the low flag byte; the high one is not used
    bool operator==(const SlotReadReply&) const = default;
};
std::optional<SlotReadReply> DecodeSlotRead(std::span<const std::uint8_t> reply);
std::array<std::uint8_t, kSlotReadReplySize> EncodeSlotRead(const SlotReadReply& r);
// Bytes the upload expects: length + 1, plus 2 with three phases.
std::int32_t ExpectedUploadLength(const SlotReadReply& r);

// Positions -125..125 from the first three reply bytes.
std::optional<std::array<int, 3>> DecodePositionsRead(std::span<const std::uint8_t> reply);

// The firmware text: the received bytes up to the first 00, at most 33 and
// never beyond the rxCount bytes actually received.
std::string FirmwareTextFrom(std::span<const std::uint8_t> rxBuffer, int rxCount);

// The download's 8-bit additive sum, continued from sum over bytes.
std::uint8_t AddToRunningSum(std::uint8_t sum, std::span<const std::uint8_t> bytes);

}  // namespace kx
