/*
 * Reads times typed as text and gives milliseconds or a sample count, with nullopt for anything
 * malformed or above an hour. ParseTimeAt handles the "smp" suffix itself and passes other words
 * to ParseMilliseconds. Both require from_chars to consume the whole word, so trailing text is
 * refused.
 */
#include "convert/TimeText.h"

#include "convert/Fade.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace kx {
namespace {

constexpr double kHourMs = 3600.0 * 1000.0;

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::optional<double> ParseMilliseconds(std::string_view word) {
    // "ms" alone leaves an empty word, which the next test refuses.
    if (EndsWith(word, "ms")) word.remove_suffix(2);
    // Digits and at most one point: no sign, exponent, "inf" or "nan".
    if (word.empty() || word.front() == '.' || word.back() == '.') return std::nullopt;
    int points = 0;
    for (char c : word) {
        if (c == '.') ++points;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    if (points > 1) return std::nullopt;
    double ms = 0.0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), ms);
    if (ec != std::errc() || end != word.data() + word.size() || !(ms <= kHourMs)) return std::nullopt;
    return ms;
}

std::optional<std::size_t> ParseTimeAt(std::string_view word, int rate) {
    if (EndsWith(word, "smp")) {
        word.remove_suffix(3);
        std::size_t n = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
        if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
        // An hour in samples, 57600000 at a rate of 16000, worked out in double so that the
        // product cannot overflow an int.
        if (double(n) > kHourMs / 1000.0 * rate) return std::nullopt;
        return n;
    }
    const auto ms = ParseMilliseconds(word);
    if (!ms) return std::nullopt;
    return MsToSamples(*ms, rate);
}

}  // namespace kx
