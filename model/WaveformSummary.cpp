/*
 * Reduces an image in one pass to a few y values and flags per page, leaving Version for the
 * caller to set.
 */
#include "WaveformSummary.h"

#include <algorithm>

namespace kx {

WaveformSummary SummariseWaveform(std::span<const std::uint8_t> image, int height) {
    WaveformSummary s;
    s.Source = image.data();
    s.Size = image.size();
    s.Height = height;
    std::array<std::uint8_t, 256> yOf{};
    // Working out all 256 values first spares WaveY for each byte: at height 128, value 1 gives
    // 254 * 0.5 = 127.
    for (int v = 0; v < 256; ++v) yOf[std::size_t(v)] = std::uint8_t(std::clamp(WaveY(std::uint8_t(v), height), 0, 255));

    // Rounds up to count a short last page: 257 bytes give 2.
    const std::size_t pages = (image.size() + kWavePageSize - 1) / kWavePageSize;
    s.Pages.resize(pages);
    for (std::size_t p = 0; p < pages; ++p) {
        const std::uint8_t* b = image.data() + p * kWavePageSize;
        const std::size_t n = std::min<std::size_t>(kWavePageSize, image.size() - p * kWavePageSize);
        WavePage& page = s.Pages[p];
        if (b[0] == 0x00) page.Flags |= kPageHasZero;
        TWavePageMaker maker;
        for (std::size_t j = 1; j < n; ++j) {
            const std::uint8_t v = b[j];
            if (v == 0x00) {
                page.Flags |= kPageHasZero;
                continue;
            }
            if (v != 0xFF) maker.Add(yOf[v]);
        }
        maker.Put(page);
    }
    return s;
}

}  // namespace kx
