#include "model/SharedBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i * 7);
    return b;
}

// A copy made like the last one holds what it was given, whatever changed:
// a byte in the first, a middle or the last (short) chunk, the length.
TEST(SharedBytes, ACopyLikeAnotherHoldsItsOwnBytes) {
    const std::size_t n = 3 * SharedBytes::kChunk + 100;
    const Bytes base = Counting(n);
    const SharedBytes first(base);
    struct Case { const char* name; std::function<void(Bytes&)> edit; } cases[] = {
        {"same", [](Bytes&) {}},
        {"first byte", [](Bytes& b) { b[0] ^= 1; }},
        {"chunk edge", [](Bytes& b) { b[SharedBytes::kChunk] ^= 1; }},
        {"last byte", [](Bytes& b) { b.back() ^= 1; }},
        {"longer", [](Bytes& b) { b.push_back(9); }},
        {"shorter", [](Bytes& b) { b.resize(SharedBytes::kChunk - 1); }},
        {"empty", [](Bytes& b) { b.clear(); }},
    };
    for (const auto& c : cases) {
        Bytes now = base;
        c.edit(now);
        const SharedBytes copy(now, &first);
        EXPECT_EQ(copy.Bytes(), now) << c.name;
        EXPECT_TRUE(copy == std::span<const std::uint8_t>(now)) << c.name;
        EXPECT_EQ(copy == first, now == base) << c.name;
        // Put back over what the first holds, or over anything else.
        Bytes dest = base;
        copy.CopyTo(dest);
        EXPECT_EQ(dest, now) << c.name;
        Bytes other(7, 1);
        copy.CopyTo(other);
        EXPECT_EQ(other, now) << c.name;
    }
}

TEST(SharedBytes, EqualCopiesMadeApartAreEqual) {
    const Bytes b = Counting(10000);
    EXPECT_TRUE(SharedBytes(b) == SharedBytes(b));
    Bytes c = b;
    c[9999] ^= 1;
    EXPECT_FALSE(SharedBytes(b) == SharedBytes(c));
    EXPECT_FALSE(SharedBytes(b) == std::span<const std::uint8_t>(c));
    EXPECT_TRUE(SharedBytes() == SharedBytes(Bytes{}));
}

}  // namespace
}  // namespace kx
