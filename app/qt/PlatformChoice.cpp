/*
 * Tests the environment in order of precedence, the first match deciding: the user's setting, a
 * screenshot run, GNOME on Wayland, then other signs of Wayland. The search for "gnome" ignores
 * case.
 */
#include "PlatformChoice.h"

#include <algorithm>
#include <cctype>

namespace kx {

std::string QtPlatformToAsk(const TDisplayEnvironment& env) {
    if (!env.QtPlatform.empty()) return "";
    if (env.Screenshot) return "offscreen";
    std::string desktop = env.Desktop;
    std::transform(desktop.begin(), desktop.end(), desktop.begin(), [](unsigned char c) { return std::tolower(c); });
    if (env.SessionType == "wayland" && desktop.find("gnome") != std::string::npos) return "";
    if (!env.WaylandDisplay.empty() || env.SessionType == "wayland") return "wayland;xcb";
    return "";
}

}  // namespace kx
