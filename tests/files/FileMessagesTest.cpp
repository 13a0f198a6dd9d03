#include "files/FileMessages.h"
#include "files/ServoCompanion.h"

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
    std::vector<std::uint8_t> curve(8, 127);
    std::vector<std::uint8_t> shortFile{1, 2, 3};
    ASSERT_EQ(ReadServoCompanion(TMemorySource(shortFile), curve), 0);
    EXPECT_EQ(curve, (std::vector<std::uint8_t>{1, 2, 3, 127, 127, 127, 127, 127}));
    std::vector<std::uint8_t> longFile(20, 9);
    ASSERT_EQ(ReadServoCompanion(TMemorySource(longFile), curve), 0);
    EXPECT_EQ(curve, std::vector<std::uint8_t>(8, 9));
    std::vector<std::uint8_t> empty;
    ASSERT_EQ(ReadServoCompanion(TMemorySource(empty), curve), 0);
    EXPECT_EQ(curve, std::vector<std::uint8_t>(8, 9));
}

}  // namespace
}  // namespace kx
