#include "PlatformChoice.h"

namespace kx {

std::string QtPlatformToAsk(const TDisplayEnvironment& env) {
    if (!env.QtPlatform.empty()) return "";
    if (env.Screenshot) return "offscreen";
    if (!env.WaylandDisplay.empty() || env.SessionType == "wayland") return "wayland;xcb";
    return "";
}

}  // namespace kx
