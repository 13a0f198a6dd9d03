// The text of the Info box.
#pragma once

#include <string>

namespace kx {

// Lines end with a carriage return alone. languageTag is the caption that
// follows the version; the firmware text is shown only when it is longer
// than one character.
std::string InfoBoxText(const std::string& languageTag, const std::string& firmwareText);

}  // namespace kx
