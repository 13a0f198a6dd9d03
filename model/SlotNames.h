// The names of the slots: by number, and for the file a slot came from.
#pragma once

#include <string>
#include <string_view>

namespace kx {

// Slot names by number (1..5); "" for others.
const char* SlotName(int slot);
// The slot a name gives ("A1", "b2": any letter case); 0 for no slot.
int SlotNumber(std::string_view name);

// The file-name part of path; a name holding "##" is shown as what comes
// before the first "##" plus the extension ("horn##loud.wav" -> "horn.wav"),
// so that variants of one sound share a name.
std::string SlotDisplayName(const std::string& path);
// What a slot's caption names for a sound read from the module.
constexpr const char* kFromModuleName = "from the module";

}  // namespace kx
