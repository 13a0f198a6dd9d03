// The window as a PNG picture, written by the one file writer like every
// other file the programs save.
#pragma once

#include <string>

class QWidget;

namespace kx {

// "" once the picture is in place, else why not: "cannot write PATH: ...".
std::string SaveScreenshot(QWidget& window, const std::string& path);

// The same refusal, asked before the window is even made.
std::string ScreenshotRefusal(const std::string& path);

}  // namespace kx
