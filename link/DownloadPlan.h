// The rules of a download that need no port: which bytes of a slot go out,
// and the progress figures. Where each slot goes, and whether it is cut, is
// model/SlotPlacement.h.
#pragma once

#include "model/SampleDesc.h"
#include "model/SlotPlacement.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kx {

// The length the first header of a slot announces: its TotalLen, held at
// what the field takes (the data is cut before it could pass that).
std::int32_t AnnouncedLength(std::int32_t totalLen);

// Servo entries 0 and 255 mean "no position"; they go out as the nearest
// position, 2 and 252.
std::uint8_t ServoByteToSend(std::uint8_t entry);

// How the data of a slot ends.
enum class SlotDataEnd {
    EndByte,      // the end byte 00 was taken: a tail follows
    StoppedEarly, // a 255 in a one-phase slot, or the buffer ran out: DataEnd follows
    MemoryLimit,  // the next byte would reach the last byte of module memory,
                  // or make the slot too long for the header's length field
};

struct SlotDataPlan {
    std::vector<std::uint8_t> Bytes;  // what goes out, in order (the end byte included)
    SlotDataEnd End = SlotDataEnd::EndByte;
};

// The bytes a slot sends, from its first data byte until its end.
// servoCurve is used for slot A1 only (pass an empty span for the others):
// the first byte of every 256-byte block carries its entry, unless the
// image holds a separator or end byte there. Blocks beyond the curve's end
// carry its last entry. Nothing past slotData's end is read: a buffer
// without its end byte stops early.
SlotDataPlan PlanSlotData(std::span<const std::uint8_t> slotData, bool threePhases,
                          std::span<const std::uint8_t> servoCurve, std::int64_t startOffset,
                          std::int64_t moduleMemorySize);
// The same bytes a part at a time, so that a download holds one block of
// them and not a copy of the slot: those from byte `from` on, at most
// `limit` of them, are appended to out. The end, once it is among them;
// nullopt when the slot goes on after them.
std::optional<SlotDataEnd> PlanSlotDataPart(std::span<const std::uint8_t> slotData, bool threePhases,
                                            std::span<const std::uint8_t> servoCurve, std::int64_t startOffset,
                                            std::int64_t moduleMemorySize, std::int64_t from, std::size_t limit,
                                            std::vector<std::uint8_t>& out);

// Denominator of the progress gauge: the image bytes of all slots, held at
// the module's memory size.
std::int64_t DownloadProgressTotal(std::span<const SampleHeader> headers, std::int64_t moduleMemorySize);

// Gauge percent 0..100, rounded to the nearest integer.
int ProgressPercent(std::int64_t count, std::int64_t total);

}  // namespace kx
