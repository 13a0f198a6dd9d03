// The program's icon, drawn here so that the window has it wherever the
// program runs from (the build tree included) and without an SVG plugin.
#pragma once

#include <QIcon>

namespace kx {

// The picture of packaging/kxvaze.svg: a module with a waveform on its screen.
QIcon AppIcon();

}  // namespace kx
