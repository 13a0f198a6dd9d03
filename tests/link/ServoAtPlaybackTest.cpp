// The servo shown while A1 plays is what the download sends for the page
// that plays.
#include "link/DownloadPlan.h"
#include "link/ServoAtPlayback.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ServoAtPlayback, EveryByteShowsWhatTheDownloadSendsForItsPage) {
    // Three phases with marks, one of them on a page's first byte; a curve
    // with the "no position" entries 0 and 255 and shorter than the image.
    Bytes image(20 * 256 + 100, 0x60);
    image[5 * 256] = 255;          // phase 1 ends on a page start
    image[11 * 256 + 17] = 255;    // phase 2 ends within a page
    image.back() = 0;              // the end byte
    Bytes curve(16);
    for (std::size_t p = 0; p < curve.size(); ++p) curve[p] = std::uint8_t(20 + 13 * p);
    curve[2] = 0;
    curve[3] = 255;

    const SlotDataPlan plan = PlanSlotData(image, true, curve, 0, 1 << 24);
    ASSERT_EQ(plan.Bytes.size(), image.size());
    for (std::int64_t at = 0; at < std::int64_t(image.size()); ++at) {
        std::int64_t page = at / 256;
        // A page that starts with a mark carries no position: the one
        // before it still holds.
        while (image[std::size_t(page) * 256] == 255) --page;
        ASSERT_EQ(ServoByteAtOffset(image, true, curve, at), plan.Bytes[std::size_t(page) * 256]) << at;
    }
    EXPECT_EQ(ServoByteAtOffset(image, true, curve, 2 * 256 + 5), 2) << "0 goes out as 2";
    EXPECT_EQ(ServoByteAtOffset(image, true, curve, 3 * 256), 252) << "255 goes out as 252";
    EXPECT_EQ(ServoByteAtOffset(image, true, curve, 19 * 256), curve.back()) << "past the curve: its last entry";
}

TEST(ServoAtPlayback, NothingOutsideTheImageOrWithoutACurve) {
    Bytes image(600, 0x70);
    const Bytes curve(4, 140);
    EXPECT_EQ(ServoByteAtOffset(image, false, curve, -1), std::nullopt);
    EXPECT_EQ(ServoByteAtOffset(image, false, curve, 600), std::nullopt);
    EXPECT_EQ(ServoByteAtOffset(image, false, {}, 10), std::nullopt);
    image[0] = 255;
    EXPECT_EQ(ServoByteAtOffset(image, true, curve, 100), std::nullopt) << "no page so far carried a position";
    EXPECT_EQ(ServoByteAtOffset(image, true, curve, 300), 140);
}

}  // namespace
}  // namespace kx
