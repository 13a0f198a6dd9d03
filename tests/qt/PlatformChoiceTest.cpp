// The Qt platform the window asks for, from the environment it starts in.
#include "app/qt/PlatformChoice.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

struct Case {
    const char* what;
    TDisplayEnvironment env;
    const char* asked;
};

TEST(PlatformChoice, TheUsersChoiceStandsAndAWaylandDesktopFallsBackToXcb) {
    const Case cases[] = {
        {"the user's choice", {"xcb", "wayland-0", "wayland", false}, ""},
        {"the user's choice over --screenshot", {"wayland", "", "", true}, ""},
        {"--screenshot draws off-screen", {"", "wayland-0", "wayland", true}, "offscreen"},
        {"a Wayland display", {"", "wayland-0", "", false}, "wayland;xcb"},
        {"a Wayland session whose display is the default one", {"", "", "wayland", false}, "wayland;xcb"},
        {"an X11 session: Qt's own default", {"", "", "x11", false}, ""},
        {"nothing known: Qt's own default", {"", "", "", false}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(QtPlatformToAsk(c.env), c.asked) << c.what;
}

}  // namespace
}  // namespace kx
