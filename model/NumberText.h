// Number rounding and formatting as the window shows numbers: halves to the
// even neighbour, decimal comma.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Explicit so that it does not depend on the floating-point rounding mode.
std::int64_t RoundHalfEven(double x);

// num / den (den > 0, num >= 0) to the nearest integer, halves to even,
// computed exactly: a true half must not fall to either side by a floating
// point error.
std::int64_t DivideRoundHalfEven(std::int64_t num, std::int64_t den);

// Up to 15 significant digits, no trailing zeros, no decimals when whole,
// decimal comma ("4", "0,9765625", "10,05").
std::string FormatGeneral(double x);

}  // namespace kx
