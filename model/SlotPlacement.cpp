#include "SlotPlacement.h"

#include <algorithm>

namespace kx {

std::int64_t RoundUpToBlock(std::int64_t length, std::int32_t blockSize) {
    const std::int64_t bs = blockSize > 0 ? blockSize : 256;
    return length + bs - (length % bs);
}

bool SlotStartsInMemory(std::int64_t startOffset, std::int64_t moduleMemorySize) {
    return startOffset >= 0 && startOffset < moduleMemorySize && startOffset / 256 <= kLastHeaderPage;
}

namespace {

SlotFit FitOf(const SlotPlace& p, std::int64_t sent, std::int64_t moduleMemorySize) {
    if (!SlotStartsInMemory(p.Start, moduleMemorySize)) return SlotFit::PastEnd;
    // The last byte sent, sent - 1 bytes in, must come before the memory's
    // last byte and within the length field. A slot without data is closed
    // by its end byte alone, at its start.
    if (p.HasData) {
        if (p.Start + sent >= moduleMemorySize || sent > kMaxHeaderLength) return SlotFit::Cut;
    } else if (p.Start >= moduleMemorySize - 1) {
        return SlotFit::Cut;
    }
    return SlotFit::Whole;
}

}  // namespace

std::array<SampleHeader, kSlotCount> SlotHeadersOf(std::span<const SampleDesc_T, kSlotCount + 1> slots) {
    std::array<SampleHeader, kSlotCount> headers;
    for (int k = 1; k <= kSlotCount; ++k) headers[std::size_t(k - 1)] = slots[std::size_t(k)].Header;
    return headers;
}

std::int64_t SentLength(const SampleHeader& h) {
    const std::int64_t p1 = std::max<std::int32_t>(h.Phase1Len, 0);
    if (h.ThreePhases == 0) return p1 + 1;
    return p1 + std::max<std::int32_t>(h.Phase2Len, 0) + std::max<std::int32_t>(h.Phase3Len, 0) + 3;
}

std::vector<SlotPlace> PlaceSlots(std::span<const SampleHeader> headers, std::int32_t blockSize,
                                  std::int64_t moduleMemorySize) {
    std::vector<SlotPlace> places;
    places.reserve(headers.size());
    std::int64_t start = 0;
    for (const SampleHeader& h : headers) {
        SlotPlace p;
        p.Start = start;
        p.Length = h.TotalLen;
        p.HasData = h.Phase1Len > 0;
        p.Fit = FitOf(p, SentLength(h), moduleMemorySize);
        places.push_back(p);
        start += RoundUpToBlock(h.TotalLen, blockSize);
    }
    return places;
}

SlotThatDoesNotFit FirstSlotCut(std::span<const SlotPlace> places) {
    for (std::size_t k = 0; k < places.size(); ++k)
        if (places[k].HasData && places[k].Fit != SlotFit::Whole) return {int(k) + 1, places[k].Start};
    return {};
}

SlotThatDoesNotFit FirstSlotCut(std::span<const SampleHeader> headers, std::int32_t blockSize,
                                std::int64_t moduleMemorySize) {
    return FirstSlotCut(PlaceSlots(headers, blockSize, moduleMemorySize));
}

std::int64_t MemoryTaken(std::span<const SlotPlace> places, std::int32_t blockSize,
                         std::int64_t moduleMemorySize) {
    for (std::size_t k = places.size(); k-- > 0;) {
        const SlotPlace& p = places[k];
        if (!p.HasData) continue;
        const std::int64_t end = p.Start + RoundUpToBlock(p.Length, blockSize);
        // A memory that is no whole number of blocks ends inside the last
        // one. A record whose phases run past its TotalLen, or past what the
        // length field holds, is cut before its block ends.
        if (FirstSlotCut(places).Slot == 0) return std::min(end, moduleMemorySize);
        return std::max(end, moduleMemorySize + 1);
    }
    return 0;
}

}  // namespace kx
