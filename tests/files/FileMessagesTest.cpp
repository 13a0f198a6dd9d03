#include "files/FileMessages.h"
#include "files/ServoCompanion.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

TEST(FileMessageText, NumbersFollowTheCaptionAsShown) {
    EXPECT_EQ(FileMessageText("I/O error:", IoError(2)), "I/O error: 2");
    EXPECT_EQ(FileMessageText("  Wrong sample rate:", {FileMsg::Rate1, 0, 22050}), "  Wrong sample rate: 22050Sps!");
    EXPECT_EQ(FileMessageText("Only mono samples supported! ", {FileMsg::Mono1}), "Only mono samples supported! ");
    EXPECT_EQ(FileMessageText("Sample too large for the module:", ImageTooLarge(5242881, 1048576)),
              "Sample too large for the module: 5242881 bytes (limit 1048576 bytes)");
}

TEST(ReadServoCompanion, ShortFileLeavesTheRestLongFileIsCut) {
    using Bytes = std::vector<std::uint8_t>;
    Bytes curve(4096, 127);
    const Bytes shortFile{1, 2, 3};
    ASSERT_EQ(ReadServoCompanion(TMemorySource(shortFile), curve, 1000), 0);
    Bytes want(4096, 127);
    want[0] = 1, want[1] = 2, want[2] = 3;
    EXPECT_EQ(curve, want);
    const Bytes longFile(5000, 9);  // an A1 of 1000 bytes takes the first 4096
    ASSERT_EQ(ReadServoCompanion(TMemorySource(longFile), curve, 1000), 0);
    EXPECT_EQ(curve, Bytes(4096, 9));
    const Bytes empty;
    ASSERT_EQ(ReadServoCompanion(TMemorySource(empty), curve, 1000), 0);
    EXPECT_EQ(curve, Bytes(4096, 9));
}

// Past 1 MiB the file holds a byte a page; one written before that (4096
// bytes) gives the pages past it its last entry, as they were sent then.
TEST(ReadServoCompanion, CurveOfAnA1PastOneMiB) {
    using Bytes = std::vector<std::uint8_t>;
    const std::int64_t a1 = 4 << 20;
    Bytes full(16384);
    for (std::size_t i = 0; i < full.size(); ++i) full[i] = std::uint8_t(2 + i % 250);
    Bytes curve(4096, 127);
    ASSERT_EQ(ReadServoCompanion(TMemorySource(full), curve, a1), 0);
    EXPECT_EQ(curve, full);

    curve.assign(4096, 127);
    const Bytes old(full.begin(), full.begin() + 4096);
    ASSERT_EQ(ReadServoCompanion(TMemorySource(old), curve, a1), 0);
    ASSERT_EQ(curve.size(), 16384u);
    EXPECT_TRUE(std::equal(old.begin(), old.end(), curve.begin()));
    for (std::size_t i = 4096; i < curve.size(); ++i) ASSERT_EQ(curve[i], full[4095]) << i;

    // A file that stops inside the first 1 MiB of pages leaves the rest of
    // them; the pages past 1 MiB repeat entry 4095.
    curve.assign(20000, 50);
    curve[4095] = 77;
    ASSERT_EQ(ReadServoCompanion(TMemorySource(Bytes(10, 3)), curve, a1), 0);
    EXPECT_EQ(curve[9], 3);
    EXPECT_EQ(curve[10], 50);
    EXPECT_EQ(curve[4096], 77);
    EXPECT_EQ(curve[16383], 77);
    EXPECT_EQ(curve[16384], 50);  // past A1: untouched
}

}  // namespace
}  // namespace kx
