// Where playback is: which byte of the slot's image is heard now, from what
// the player handed the output and how much of it the output says it played.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kx {

// A run of the output stream taken from the image: stream bytes
// [StreamFrom, StreamFrom + Length) are image bytes from ImageFrom on.
struct PlayedRun {
    std::int64_t StreamFrom = 0;
    std::int64_t ImageFrom = 0;
    std::int64_t Length = 0;
};

// The stream byte heard now, heardUsec into the stream; never beyond the
// last byte written nor below 0.
std::int64_t HeardStreamPosition(std::int64_t written, std::int64_t heardUsec, int rate);

// The image byte at stream position pos, or nullopt when no run holds it.
// runs are in stream order.
std::optional<std::int64_t> ImageOffsetAt(std::span<const PlayedRun> runs, std::int64_t pos);

}  // namespace kx
