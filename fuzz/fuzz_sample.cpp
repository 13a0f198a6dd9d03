// A sample file of any content: refused, or loaded whole with usable lengths
// and all TotalLen bytes of its image; what loads saves and loads back the same.
#include "files/SampleFile.h"

#include <cstdlib>

using namespace kx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int slot = 1 + data[0] % 5;
    std::span<const std::uint8_t> file(data + 1, size - 1);
    constexpr std::int64_t kMax = 1 << 20;

    LoadedSample r = ReadSampleFile(TMemorySource(file), slot, kMax);
    if (!r.Ok()) {
        if (!r.Image.empty()) std::abort();
        return 0;
    }
    if (r.Image.size() != std::size_t(r.Header.TotalLen)) std::abort();
    if (!HeaderLengthsSound(r.Header, kMax)) std::abort();
    if (r.Header.Momentary == 1 && (slot == 2 || slot == 4 || slot == 5)) std::abort();

    auto again = EncodeSampleFile(r.Header, r.Image);
    LoadedSample back = ReadSampleFile(TMemorySource(again), slot, kMax);
    if (!back.Ok() || !(back.Header == r.Header) || back.Image != r.Image) std::abort();
    return 0;
}
