// A project file of any content: refused as a whole, or five checked slots
// and a full servo curve that save and load back the same.
#include "files/ProjectFile.h"
#include "files/SampleFile.h"
#include "model/ServoCurve.h"

#include <cstdlib>

using namespace kx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::int64_t kMax = 1 << 20;
    LoadedProject r = ReadProjectFile(TMemorySource(std::span(data, size)), kMax);
    if (!r.Ok()) return 0;
    if (r.ServoCurve.size() != ServoCurveEntriesFor(r.Headers[0].TotalLen)) std::abort();
    std::array<ProjectSlot, kSlotCount> slots;
    for (int i = 0; i < kSlotCount; ++i) {
        const auto& h = r.Headers[std::size_t(i)];
        if (!HeaderLengthsSound(h, kMax)) std::abort();
        if (r.Images[std::size_t(i)].size() != std::size_t(h.TotalLen) + 3) std::abort();
        slots[std::size_t(i)] = {h, r.Images[std::size_t(i)]};
    }
    auto again = EncodeProjectFile(slots, r.ServoCurve);
    LoadedProject back = ReadProjectFile(TMemorySource(again), kMax);
    if (!back.Ok() || back.Headers != r.Headers || back.ServoCurve != r.ServoCurve) std::abort();
    return 0;
}
