#include "LayoutZoom.h"

#include <algorithm>
#include <cmath>

namespace kx {

double LayoutZoom(int desktopFontPixels, int viewWidth, int viewHeight, int contentWidth, int contentHeight) {
    // The text's own need rounded up, the room rounded down.
    const double forText = std::ceil(std::max(1.0, double(desktopFontPixels) / kLayoutFontPixels) * 20.0 - 1e-9) / 20.0;
    if (contentWidth <= 0 || contentHeight <= 0) return forText;
    const double fill = std::floor(std::min(double(viewWidth) / contentWidth, double(viewHeight) / contentHeight) * 20.0 + 1e-9) / 20.0;
    return std::max(forText, fill);
}

}  // namespace kx
