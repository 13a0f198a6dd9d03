/*
 * Checks how a typed time becomes a sample count at a given rate, and which words are refused with
 * an empty optional.
 */
#include "convert/TimeText.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Milliseconds round to the nearest sample: 12.5 ms at 7812 Hz are 97.65, so 98, and 200 ms are
// 1562.4, so 1562. One hour is the longest time accepted.
TEST(ParseTimeAt, MillisecondsOrSamples) {
    const struct {
        const char* word;
        int rate;
        std::optional<std::size_t> samples;
    } cases[] = {
        {"200", 15625, 3125},      {"200ms", 15625, 3125},  {"200", 7812, 1562},     {"0.064", 15625, 1},
        {"12.5ms", 7812, 98},      {"3125smp", 15625, 3125}, {"0smp", 7812, 0},      {"0", 15625, 0},
        {"3600000", 15625, 56250000},
        {"3600001", 15625, std::nullopt},   {"-5", 15625, std::nullopt},     {"5s", 15625, std::nullopt},
        {"", 15625, std::nullopt},          {"ms", 15625, std::nullopt},     {"smp", 15625, std::nullopt},
        {"1e3", 15625, std::nullopt},       {"nan", 15625, std::nullopt},    {"1.2.3", 15625, std::nullopt},
        {".5", 15625, std::nullopt},        {"12.5smp", 15625, std::nullopt}, {" 5", 15625, std::nullopt},
        {"99999999999smp", 15625, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseTimeAt(c.word, c.rate), c.samples) << '"' << c.word << '"';
}

}  // namespace
}  // namespace kx
