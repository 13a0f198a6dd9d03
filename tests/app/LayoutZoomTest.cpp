#include "app/LayoutZoom.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(LayoutZoom, TheDesktopTextSizeAndTheRoomDecide) {
    struct Case { int font, viewW, viewH; double zoom; };
    for (auto c : {Case{13, 585, 676, 1.0},    // the layout as laid out
                   Case{11, 585, 676, 1.0},    // smaller text: never below the layout
                   Case{13, 400, 300, 1.0},    // a small screen scrolls instead
                   Case{26, 585, 676, 2.0},    // twice the text, twice the layout
                   Case{20, 585, 676, 1.55},   // the text's need rounded up
                   Case{13, 878, 1014, 1.5},   // a larger window, all of it larger
                   Case{13, 2000, 700, 1.0},   // the tighter side decides (rounded down)
                   Case{26, 877, 1014, 2.0}})  // the larger of the two
        EXPECT_DOUBLE_EQ(LayoutZoom(c.font, c.viewW, c.viewH, 585, 676), c.zoom)
            << c.font << "px " << c.viewW << "x" << c.viewH;
}

}  // namespace
}  // namespace kx
