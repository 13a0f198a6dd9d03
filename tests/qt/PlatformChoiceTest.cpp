// The Qt platform the window asks for, from the environment it starts in.
#include "app/qt/PlatformChoice.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// The rows fill env by position: the platform the user named, the Wayland display, the session
// type, the desktop and the --screenshot flag. An empty asked means that no platform is requested.
struct Case {
    const char* what;
    TDisplayEnvironment env;
    const char* asked;
};

// The rows pin the precedence: a platform the user named beats --screenshot, and --screenshot
// beats the session. GNOME is recognised in either letter case and inside a colon-separated list,
// so "ubuntu:GNOME" and ":gnome" both give "".
TEST(PlatformChoice, TheUsersChoiceStandsAndWhereQtTakesWaylandItMayFallBackToXcb) {
    const Case cases[] = {
        {"the user's choice", {"xcb", "wayland-0", "wayland", "KDE", false}, ""},
        {"the user's choice over --screenshot", {"wayland", "", "", "", true}, ""},
        {"--screenshot draws off-screen", {"", "wayland-0", "wayland", "KDE", true}, "offscreen"},
        {"a Wayland session", {"", "wayland-0", "wayland", "KDE:plasma", false}, "wayland;xcb"},
        {"a Wayland session on the default display", {"", "", "wayland", "sway", false}, "wayland;xcb"},
        {"a compositor in another session", {"", "wayland-1", "", "", false}, "wayland;xcb"},
        {"GNOME on Wayland: Qt's own choice", {"", "wayland-0", "wayland", "ubuntu:GNOME", false}, ""},
        {"GNOME named as the session desktop", {"", "wayland-0", "wayland", ":gnome", false}, ""},
        {"an X11 session", {"", "", "x11", "GNOME", false}, ""},
        {"nothing known", {"", "", "", "", false}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(QtPlatformToAsk(c.env), c.asked) << c.what;
}

// Qt aborts the program when none of the platforms asked for has a plugin;
// the window ends with a message instead.
TEST(PlatformChoice, APlatformWithoutAPluginIsNamedBeforeQtStarts) {
    const std::vector<std::string> here = {"offscreen", "wayland", "xcb"};
    EXPECT_EQ(UnavailablePlatform("", here), "");
    EXPECT_EQ(UnavailablePlatform("offscreen", here), "");
    EXPECT_EQ(UnavailablePlatform("xcb:nomitshm", here), "");  // options are Qt's to judge
    EXPECT_EQ(UnavailablePlatform("wayland;xcb", here), "");
    EXPECT_EQ(UnavailablePlatform("nonsense;xcb", here), "");  // Qt tries them in turn
    EXPECT_EQ(UnavailablePlatform("nonsense", here),
              "the Qt platform \"nonsense\" is not available here; available: offscreen, wayland, xcb");
    EXPECT_EQ(UnavailablePlatform("cocoa;windows", here),
              "the Qt platform \"cocoa;windows\" is not available here; available: offscreen, wayland, xcb");
    EXPECT_EQ(UnavailablePlatform("xcb", {}), "the Qt platform \"xcb\" is not available here; available: none");
}

// Without a display Qt aborts on the platforms that need one (xcb, wayland);
// the window ends with a message instead. Others (offscreen, vnc, ...) and
// a display of either kind need nothing more.
TEST(PlatformChoice, NoDisplayIsSaidBeforeQtStarts) {
    const struct {
        const char* what;
        const char* asked;
        const char* x11;
        const char* wayland;
        bool waylandSocket;
        bool refused;
    } cases[] = {
        {"nothing at all", "", "", "", false, true},
        {"xcb asked, no X server", "xcb", "", "", false, true},
        {"Wayland asked, none running", "wayland;xcb", "", "", false, true},
        {"an X display", "", ":0", "", false, false},
        {"a Wayland display named", "", "", "wayland-1", false, false},
        {"Wayland's default socket", "", "", "", true, false},
        {"off-screen needs none", "offscreen", "", "", false, false},
        {"a VNC server needs none", "vnc", "", "", false, false},
        {"one of the list needs none", "xcb;offscreen", "", "", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!NoDisplay(c.asked, c.x11, c.wayland, c.waylandSocket).empty(), c.refused) << c.what;
    EXPECT_EQ(NoDisplay("", "", "", false),
              "no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set (start it in a "
              "desktop session, or name a Qt platform in QT_QPA_PLATFORM)");
}

}  // namespace
}  // namespace kx
