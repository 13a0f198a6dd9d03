/*
 * Decides from plain strings, with no Qt calls, which platform to request and whether a request
 * can work. QtPlatformToAsk yields the value to request. The two checks split a request through
 * PlatformNames, and each returns an explanation, or an empty string when it finds no obstacle.
 */
#include "PlatformChoice.h"

#include <algorithm>
#include <cctype>

namespace kx {

std::string QtPlatformToAsk(const TDisplayEnvironment& env) {
    if (!env.QtPlatform.empty()) return "";
    if (env.Screenshot) return "offscreen";
    std::string desktop = env.Desktop;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // non-ASCII bytes give where char is signed.
    std::transform(desktop.begin(), desktop.end(), desktop.begin(), [](unsigned char c) { return std::tolower(c); });
    if (env.SessionType == "wayland" && desktop.find("gnome") != std::string::npos) return "";
    if (!env.WaylandDisplay.empty() || env.SessionType == "wayland") return "wayland;xcb";
    return "";
}

namespace {

// The plugins of a QT_QPA_PLATFORM value, without their options.
std::vector<std::string> PlatformNames(const std::string& asked) {
    std::vector<std::string> names;
    // For "wayland;xcb:opt" the first pass cuts at 7 and the second finds no semicolon, so min()
    // gives the size, 15; at becomes 16 and the loop ends. Empty pieces are dropped below.
    for (std::size_t at = 0; at <= asked.size();) {
        const std::size_t semicolon = std::min(asked.find(';', at), asked.size());
        std::string name = asked.substr(at, semicolon - at);
        name = name.substr(0, name.find(':'));
        if (!name.empty()) names.push_back(name);
        at = semicolon + 1;
    }
    return names;
}

}  // namespace

std::string UnavailablePlatform(const std::string& asked, const std::vector<std::string>& available) {
    const std::vector<std::string> names = PlatformNames(asked);
    if (names.empty()) return {};
    // One match is enough, since Qt tries the listed names in turn. The comparison is exact,
    // including case.
    for (const std::string& name : names)
        if (std::find(available.begin(), available.end(), name) != available.end()) return {};
    std::string text = "the Qt platform \"" + asked + "\" is not available here; available: ";
    for (std::size_t i = 0; i < available.size(); ++i) text += (i ? ", " : "") + available[i];
    if (available.empty()) text += "none";
    return text;
}

std::string NoDisplay(const std::string& asked, const std::string& x11Display, const std::string& waylandDisplay,
                      bool waylandSocket) {
    if (!x11Display.empty() || !waylandDisplay.empty() || waylandSocket) return {};
    // Qt's own choice, left to it, is one of these.
    static const std::vector<std::string> kNeedADisplay = {"xcb", "wayland", "wayland-egl"};
    // One name outside the list settles it: "xcb;offscreen" passes because of offscreen. An empty
    // request skips the loop and gets the message.
    for (const std::string& name : PlatformNames(asked))
        if (std::find(kNeedADisplay.begin(), kNeedADisplay.end(), name) == kNeedADisplay.end()) return {};
    return "no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set (start it in a desktop "
           "session, or name a Qt platform in QT_QPA_PLATFORM)";
}

}  // namespace kx
