// How much larger than laid out the window shows its controls: enough for
// the desktop's text size, and more when the window is made larger than
// the layout, so that the waveforms and the servo curve grow with it.
#pragma once

namespace kx {

// The text size the layout's places and sizes were made for, as a desktop
// font's pixel height: at it and below, the layout is shown as it is.
constexpr int kLayoutFontPixels = 13;

// desktopFontPixels: the desktop font's height; view: the room the window
// gives the controls; content: the layout's size. Never below 1, in steps
// of 1/20 so that a window dragged a pixel does not redraw everything.
double LayoutZoom(int desktopFontPixels, int viewWidth, int viewHeight, int contentWidth, int contentHeight);

}  // namespace kx
