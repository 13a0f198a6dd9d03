/*
 * Builds slot buffers byte by byte and checks that SplitPhases finds the phase lengths, the
 * three-phase flag and the total length in them.
 */
#include "link/UploadSplit.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts 0xFF between phases but not before the first, then the end byte, then zero padding up to
// size.
Bytes Image(std::vector<int> phases, std::size_t size) {
    Bytes b;
    for (std::size_t p = 0; p < phases.size(); ++p) {
        if (p) b.push_back(0xFF);
        b.insert(b.end(), std::size_t(phases[p]), 0x40);
    }
    b.push_back(0x00);
    b.resize(size, 0x00);
    return b;
}

TEST(PhaseSplitting, Cases) {
    Bytes full(512, 0x40);  // no marker at all
    Bytes brokenThird = Image({5, 6}, 20);
    brokenThird.resize(12);  // second FF missing before the end
    struct Case { const char* what; Bytes buf; bool replyThree; PhaseSplit want; };
    // The last number is the total: the phases plus one end byte, and with three phases also two
    // marks, so 10 + 20 + 30 + 3 = 63. It counts them even where the buffer lacks them.
    const Case cases[] = {
        {"one phase of 299", Image({299}, 768), false, {299, 0, 0, 0, 300}},
        {"three phases 10/20/30", Image({10, 20, 30}, 512), true, {10, 20, 30, 1, 63}},
        {"FF found although the reply said one phase", Image({10, 20, 30}, 512), false, {10, 20, 30, 1, 63}},
        {"reply's three-phase flag stays without FF", Image({7}, 256), true, {7, 0, 0, 1, 10}},
        {"empty slot", Image({0}, 256), false, {0, 0, 0, 0, 1}},
        {"no marker: phase 1 is the whole buffer", full, false, {512, 0, 0, 0, 513}},
        {"counts stop at the buffer's end", Bytes{0x40, 0xFF, 0x41, 0x42}, false, {1, 2, 0, 1, 6}},
        {"three phases with empty phases", Image({0, 0, 0}, 256), false, {0, 0, 0, 1, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitPhases(c.buf, c.replyThree), c.want) << c.what;
}

}  // namespace
}  // namespace kx
