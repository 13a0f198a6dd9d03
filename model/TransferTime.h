// How long a transfer has still to go, from how long it took so far.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// "About 2:35 left" (minutes and seconds, rounded up to 5 s above a minute);
// empty while too little is done to tell (under 2 % or under a second).
std::string TimeLeftText(std::int64_t elapsedMs, std::int64_t done, std::int64_t total);

}  // namespace kx
