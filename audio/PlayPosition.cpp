/*
 * Turns the output's clock into a stream byte, then finds the recorded run holding that byte to
 * get its image offset.
 */
#include "PlayPosition.h"

#include <algorithm>

namespace kx {

std::int64_t HeardStreamPosition(std::int64_t written, std::int64_t heardUsec, int rate) {
    // One byte is one sample: 500000 µs at 15625 Hz give byte 7812, but with 5000 written the
    // clamp returns 4999.
    const std::int64_t heard = (std::max<std::int64_t>(heardUsec, 0) * rate) / 1000000;
    return std::clamp<std::int64_t>(heard, 0, std::max<std::int64_t>(written - 1, 0));
}

std::optional<std::int64_t> ImageOffsetAt(std::span<const PlayedRun> runs, std::int64_t pos) {
    // The last run that starts at or before pos.
    const auto after = std::upper_bound(runs.begin(), runs.end(), pos,
                                        [](std::int64_t p, const PlayedRun& r) { return p < r.StreamFrom; });
    if (after == runs.begin()) return std::nullopt;
    const PlayedRun& r = *(after - 1);
    if (pos >= r.StreamFrom + r.Length) return std::nullopt;
    return r.ImageFrom + (pos - r.StreamFrom);
}

}  // namespace kx
