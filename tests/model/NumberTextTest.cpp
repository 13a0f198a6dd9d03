/*
 * Checks that RoundHalfEven takes exact halves to the even neighbour and that FormatGeneral writes
 * a decimal comma without trailing zeros.
 */
#include "model/NumberText.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(NumberText, RoundsHalvesToEven) {
    struct Case { double in; std::int64_t out; };
    for (auto c : {Case{2.5, 2}, Case{3.5, 4}, Case{0.5, 0}, Case{1.5, 2}, Case{2.4999, 2},
                   Case{2.5001, 3}, Case{-2.5, -2}, Case{-3.5, -4}, Case{-0.4, 0}, Case{66.5, 66},
                   Case{67.5, 68}, Case{7.0, 7}})
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(NumberText, GeneralFormatWithDecimalComma) {
    // One third shows the limit of 15 significant digits, which also keeps the binary error of
    // 10.05 out of the text.
    struct Case { double in; const char* out; };
    for (auto c : {Case{0, "0"}, Case{4, "4"}, Case{1024, "1024"}, Case{0.9765625, "0,9765625"},
                   Case{10.05, "10,05"}, Case{1.0 / 3.0, "0,333333333333333"}})
        EXPECT_EQ(FormatGeneral(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kx
