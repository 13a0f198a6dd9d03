// Which Qt platform the window asks for before the toolkit starts. Plain
// C++: main reads the environment, the choice is tested alone.
#pragma once

#include <string>
#include <vector>

namespace kx {

struct TDisplayEnvironment {
    std::string QtPlatform;      // QT_QPA_PLATFORM
    std::string WaylandDisplay;  // WAYLAND_DISPLAY
    std::string SessionType;     // XDG_SESSION_TYPE
    std::string Desktop;         // XDG_CURRENT_DESKTOP and XDG_SESSION_DESKTOP
    bool Screenshot = false;     // --screenshot: nobody looks at the window
};

// The value to put in QT_QPA_PLATFORM, or "" to leave Qt's own choice. A
// user's own choice always stands. Where Qt itself would take Wayland it is
// given a list to try in turn instead, so that without the Wayland plugin
// (or with a compositor that refuses it) the window comes up through
// XWayland rather than ending the program. On GNOME Qt takes X11 on
// purpose (no window frames from that compositor), and that stands.
std::string QtPlatformToAsk(const TDisplayEnvironment& env);

// Why Qt could not start on the platforms asked for (QT_QPA_PLATFORM: names
// separated by ";", each with optional ":options"), as Qt would otherwise
// abort the program; "" when one of them has a plugin among available, or
// none is asked for.
std::string UnavailablePlatform(const std::string& asked, const std::vector<std::string>& available);

// Why the platforms asked for cannot show a window here, as Qt would
// otherwise abort the program: each needs a display (xcb an X server,
// wayland a compositor) and none is there. "" when one of them needs none
// or a display is there. waylandSocket: $XDG_RUNTIME_DIR/wayland-0 exists.
std::string NoDisplay(const std::string& asked, const std::string& x11Display, const std::string& waylandDisplay,
                      bool waylandSocket);

}  // namespace kx
