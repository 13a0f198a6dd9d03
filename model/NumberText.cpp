/*
 * Rounds halves to the even neighbour, in floating point or in whole numbers, and formats with a
 * decimal comma.
 */
#include "NumberText.h"

#include <cmath>
#include <cstdio>

namespace kx {

std::int64_t RoundHalfEven(double x) {
    double f = std::floor(x);
    double diff = x - f;
    std::int64_t n = static_cast<std::int64_t>(f);
    if (diff > 0.5) return n + 1;
    if (diff < 0.5) return n;
    return (n % 2 == 0) ? n : n + 1;
}

std::int64_t DivideRoundHalfEven(std::int64_t num, std::int64_t den) {
    std::int64_t q = num / den;
    // Doubling the remainder finds a half exactly: 7 / 2 has q = 3, odd, and gives 4; 5 / 2 stays
    // 2.
    const std::int64_t twice = 2 * (num % den);
    if (twice > den || (twice == den && q % 2 != 0)) ++q;
    return q;
}

std::string FormatGeneral(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    std::string s(buf);
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace kx
