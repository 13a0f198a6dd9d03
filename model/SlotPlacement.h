// Where the download puts each slot in module memory, whether it goes down
// whole, and how much memory that takes: the one answer that the download,
// its refusal in the CLI, --verify, the memory gauge and the phase import
// take.
#pragma once

#include "SampleDesc.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kx {

// A slot's length rounded up by the module's block size. Always adds at
// least one byte: a whole multiple, 0 included, grows by a block. A block
// size of 0 or less (a module may report 0) counts as one page of 256 bytes.
std::int64_t RoundUpToBlock(std::int64_t length, std::int32_t blockSize);

// The header's fields: a 16-bit start page of 256 bytes and a 24-bit length.
constexpr std::int64_t kLastHeaderPage = 0xFFFF;
constexpr std::int64_t kMaxHeaderLength = 0xFFFFFF;

// Whether a slot that begins at startOffset can be told to the module at
// all: it must begin inside module memory, on a page the header can name.
// A slot that cannot is not sent; a page that wrapped to 0 would write over
// slot A1.
bool SlotStartsInMemory(std::int64_t startOffset, std::int64_t moduleMemorySize);

enum class SlotFit {
    Whole,    // every byte of its image goes down
    Cut,      // it is sent, but ends at the memory's last byte or where the
              // length field ends; the slots after it are not sent
    PastEnd,  // it begins at or past the memory end: nothing of it is sent
};

struct SlotPlace {
    std::int64_t Start = 0;   // byte offset in module memory
    std::int64_t Length = 0;  // the record's TotalLen
    bool HasData = false;     // Phase1Len > 0
    SlotFit Fit = SlotFit::Whole;
};

// The bytes of a slot the download walks, its end byte included: a
// one-phase slot stops at the mark after phase 1 even when its image still
// holds phases 2 and 3 from an earlier mode (TotalLen keeps them).
std::int64_t SentLength(const SampleHeader& h);

// The headers of the records of slots 1..5 (index 0 is not a slot), A1
// first, as the placement takes them.
std::array<SampleHeader, kSlotCount> SlotHeadersOf(std::span<const SampleDesc_T, kSlotCount + 1> slots);

// The places of the slots in order (A1 first): each begins where the one
// before it began, plus that one's TotalLen rounded up by the block size.
std::vector<SlotPlace> PlaceSlots(std::span<const SampleHeader> headers, std::int32_t blockSize,
                                  std::int64_t moduleMemorySize);

// The first slot (1..5) whose data the download cannot hold whole: it is
// cut, or it begins past the end; 0 when every slot with data goes down
// whole. Start is where that slot begins.
struct SlotThatDoesNotFit {
    int Slot = 0;
    std::int64_t Start = 0;
};
SlotThatDoesNotFit FirstSlotCut(std::span<const SlotPlace> places);
SlotThatDoesNotFit FirstSlotCut(std::span<const SampleHeader> headers, std::int32_t blockSize,
                                std::int64_t moduleMemorySize);

// The module memory the slots take as placed: up to the end of the block of
// the last slot with data, or the memory's end when that block reaches past
// it and the slot still goes down whole. 0 when no slot holds data. Above
// moduleMemorySize exactly when FirstSlotCut finds a slot; an exactly full
// memory gives moduleMemorySize.
std::int64_t MemoryTaken(std::span<const SlotPlace> places, std::int32_t blockSize,
                         std::int64_t moduleMemorySize);

}  // namespace kx
