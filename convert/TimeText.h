// Times on the command line: milliseconds, or samples at the output rate
// when a number ends in "smp".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kx {

// "250", "250ms" or "12.5" milliseconds; nothing else, nothing negative,
// nothing above an hour.
std::optional<double> ParseMilliseconds(std::string_view word);

// "250" or "250ms": milliseconds at rate, rounded to whole samples;
// "3906smp": 3906 samples, as given.
std::optional<std::size_t> ParseTimeAt(std::string_view word, int rate);

}  // namespace kx
