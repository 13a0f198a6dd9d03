// The Qt platforms this machine has a plugin for, found without starting
// the toolkit: an unknown one would make QApplication abort the program.
#pragma once

#include <string>
#include <vector>

namespace kx {

// The keys of the platform plugins in Qt's plugin folder and in the
// folders of QT_QPA_PLATFORM_PLUGIN_PATH ("offscreen", "xcb", ...), sorted.
std::vector<std::string> AvailableQtPlatforms();

}  // namespace kx
