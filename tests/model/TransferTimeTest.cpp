/*
 * Checks the remaining time extrapolated from elapsed time and the share done, and the empty text
 * when that basis is too thin.
 */
#include "model/TransferTime.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(TransferTime, TimeLeftFromTheRateSoFar) {
    struct Case { std::int64_t elapsedMs, done, total; const char* text; };
    // 61000 ms for 1 of 3 leaves 122 s, shown as 2:05: long times step up to five seconds, while 3
    // s stays exact.
    for (auto c : {Case{10000, 10, 100, "About 1:30 left"}, Case{2000, 50, 100, "About 0:02 left"},
                   Case{1500, 1, 3, "About 0:03 left"}, Case{61000, 1, 3, "About 2:05 left"},
                   Case{5000, 100, 100, "About 0:00 left"},
                   // too little to tell: under a second, under 2 %, nothing done
                   Case{999, 50, 100, ""}, Case{5000, 1, 100, ""}, Case{5000, 0, 100, ""}, Case{5000, 0, 0, ""}})
        EXPECT_EQ(TimeLeftText(c.elapsedMs, c.done, c.total), c.text) << c.elapsedMs << " " << c.done << "/" << c.total;
}

}  // namespace
}  // namespace kx
