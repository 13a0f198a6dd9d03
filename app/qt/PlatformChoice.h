// Which Qt platform the window asks for before the toolkit starts. Plain
// C++: the choice is read from the environment by main and tested alone.
#pragma once

#include <string>

namespace kx {

struct TDisplayEnvironment {
    std::string QtPlatform;      // QT_QPA_PLATFORM
    std::string WaylandDisplay;  // WAYLAND_DISPLAY
    std::string SessionType;     // XDG_SESSION_TYPE
    bool Screenshot = false;     // --screenshot: nobody looks at the window
};

// The value to put in QT_QPA_PLATFORM, or "" to leave Qt's own choice. A
// user's own choice always stands. On a Wayland desktop Qt is given a list
// to try in turn, so that without the Wayland plugin (or with a compositor
// that refuses it) the window comes up through XWayland instead of ending
// the program.
std::string QtPlatformToAsk(const TDisplayEnvironment& env);

}  // namespace kx
