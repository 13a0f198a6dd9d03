/*
 * Projects the remaining time from the average speed since the start.
 */
#include "TransferTime.h"

#include <cstdio>

namespace kx {

std::string TimeLeftText(std::int64_t elapsedMs, std::int64_t done, std::int64_t total) {
    // A done of 0 must leave here, since the estimate divides by it.
    if (total <= 0 || done <= 0 || elapsedMs < 1000 || done * 50 < total) return {};
    if (done >= total) return "About 0:00 left";
    const double leftMs = double(elapsedMs) * double(total - done) / double(done);
    // Adding 0.999 rounds up: 65100 ms become 66 seconds, then 70, shown as 1:10.
    std::int64_t seconds = std::int64_t(leftMs / 1000.0 + 0.999);
    // Above a minute the seconds would flicker: steps of five.
    if (seconds > 60) seconds = (seconds + 4) / 5 * 5;
    char text[48];
    std::snprintf(text, sizeof text, "About %lld:%02lld left", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace kx
