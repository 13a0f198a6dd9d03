// The name a slot caption shows for the file a slot came from.
#pragma once

#include <string>

namespace kx {

// The file-name part of path; a name holding "##" is shown as what comes
// before the first "##" plus the extension ("horn##loud.wav" -> "horn.wav"),
// so that variants of one sound share a name.
std::string SlotDisplayName(const std::string& path);

}  // namespace kx
