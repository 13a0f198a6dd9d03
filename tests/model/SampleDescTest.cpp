#include "model/SampleDesc.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

// Hand-written header bytes with every field different from every other, so
// that two fields swapped in both directions cannot pass.
std::vector<std::uint8_t> HandWrittenHeader(char version) {
    std::vector<std::uint8_t> b = {'K', 'X', 'S', std::uint8_t(version),
                                   0x01, 0x02, 0x03, 0x00,   // Phase1Len
                                   0x04, 0x05, 0x00, 0x00,   // Phase2Len
                                   0x06, 0x07, 0x00, 0x00,   // Phase3Len
                                   0x08, 0x09, 0x00, 0x00,   // StartPage
                                   0x0A, 0x0B, 0x0C, 0x00,   // TotalLen
                                   0x11, 0x12, 0x13, 0x14, 0x15, 0x16};  // the six flags
    for (std::uint8_t r = 0x20; r < 0x32; ++r) b.push_back(r);  // reserved
    return b;
}

TEST(SampleHeader, FieldsAtTheirOffsets) {
    for (char version : {'1', '0'}) {
        SCOPED_TRACE(version);
        const int size = version == '1' ? kSampleHeaderSize : kSampleHeaderV0Size;
        const auto bytes = HandWrittenHeader(version);
        const auto h = DecodeSampleHeader(bytes, size);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->Signature, (std::array<char, 4>{'K', 'X', 'S', version}));
        EXPECT_EQ(h->Phase1Len, 0x030201);
        EXPECT_EQ(h->Phase2Len, 0x0504);
        EXPECT_EQ(h->Phase3Len, 0x0706);
        EXPECT_EQ(h->StartPage, 0x0908);
        EXPECT_EQ(h->TotalLen, 0x0C0B0A);
        EXPECT_EQ(h->Loop, 0x11);
        EXPECT_EQ(h->ThreePhases, 0x12);
        EXPECT_EQ(h->Rate8k, 0x13);
        EXPECT_EQ(h->Momentary, 0x14);
        EXPECT_EQ(h->SwitchFunction, 0x15);
        EXPECT_EQ(h->SwitchControl, 0x16);
        // A 32-byte header holds only the first two reserved bytes.
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(h->Reserved[std::size_t(i)], i < size - 30 ? 0x20 + i : 0) << i;
        if (version == '1') {
            const auto again = EncodeSampleHeader(*h);
            EXPECT_EQ(std::vector<std::uint8_t>(again.begin(), again.end()), bytes);
        }
    }
}

}  // namespace
}  // namespace kx
